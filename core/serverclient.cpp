#include "core/serverclient.h"

#include <QDebug>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace {

// libpq's quoting of a connection-string value.
QString quotedValue(const QString &value)
{
    QString out = value;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

} // namespace

namespace ServerClient {

QString connectionString(const ServerAddress &server)
{
    QStringList parts;
    auto add = [&](const char *key, const QString &value) {
        if (!value.isEmpty())
            parts << QLatin1String(key) + QLatin1Char('=') + quotedValue(value);
    };
    add("service", server.service);
    add("host", server.host);
    if (server.port > 0)
        add("port", QString::number(server.port));
    add("dbname", server.dbname);
    add("user", server.user);
    // As the programs' own connection: give up connecting after 8 s, and waiting for a lock
    // another desktop holds after 8 s, instead of hanging on it.
    add("connect_timeout", QStringLiteral("8"));
    add("options", QStringLiteral("-c lock_timeout=8000"));
    // And a silent network (a cut cable) ends the run after the same time, not hours later.
    parts << Database::linkOptions();
    // The settings' own options last, as the programs' connection takes them: encryption,
    // certificates, the address to use, the password file; a time of the settings' wins.
    for (const auto &[key, value] : server.options)
        parts << key + QLatin1Char('=') + quotedValue(value);
    return parts.join(QLatin1Char(' '));
}

QString missingProgramText(const QString &program)
{
    return QStringLiteral("找不到程序 %1：数据库在服务器上时，备份和恢复要用数据库服务器的客户端程序"
                          "（Debian 软件包 postgresql-client），请先安装。")
        .arg(program);
}

bool run(const QString &program, const QStringList &arguments, const ServerAddress *server, QByteArray *output,
         QString *error)
{
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return fail(missingProgramText(program));
    // An option left out would connect otherwise than the programs do (without encryption, say).
    if (server) {
        if (const QString refused = server->refusal(); !refused.isEmpty())
            return fail(QStringLiteral("无法连接%1：%2").arg(server->describe(), refused));
    }
    QStringList args = arguments;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (server) {
        args << QStringLiteral("--dbname=") + connectionString(*server);
        if (!server->password.isEmpty())
            environment.insert(QStringLiteral("PGPASSWORD"), server->password);
        // Never wait for a password typed on a terminal the user does not see.
        args.prepend(QStringLiteral("--no-password"));
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProgram(path);
    process.setArguments(args);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted())
        return fail(missingProgramText(program) + QLatin1Char('\n') + process.errorString());
    process.closeWriteChannel();
    process.waitForFinished(-1);
    if (output)
        *output = process.readAllStandardOutput();
    const QString messages = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit)
        return fail(QStringLiteral("%1 意外中止。%2").arg(program, messages).trimmed());
    // libpq's words for a server it cannot reach, as the programs' own connection says them.
    if (process.exitCode() != 0 && server) {
        if (const QString reason = Database::connectFailureText(messages); reason != messages) {
            qWarning().noquote() << program << "could not reach the server:" << messages;
            return fail(QStringLiteral("无法连接%1：%2\n").arg(server->describe(), reason) + Database::ServerSettingsHint);
        }
    }
    if (process.exitCode() != 0)
        return fail(messages.isEmpty() ? QStringLiteral("%1 失败（退出码 %2）。").arg(program).arg(process.exitCode())
                                       : messages);
    return true;
}

} // namespace ServerClient
