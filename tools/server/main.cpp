// Puts a shop's database on the server named in [pg] of the program folder's settings:
//   talvoro_server [--settings FILE | --server "host=... port=... dbname=... user=... sslmode=..."] create
//   talvoro_server [...] copy SHOP.mdb
// "create" writes the tables and the first rows the installation ships; "copy" copies a shop's
// database file with all its rows, leaving the file as it is. Either needs an empty database on
// the server.
#include "core/database.h"
#include "core/datamodule.h"
#include "core/paths.h"
#include "core/servercopy.h"
#include "tools/mkdb/freshdatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

namespace {

void say(const QString &text)
{
    std::fprintf(stdout, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

int fail(const QString &text)
{
    std::fprintf(stderr, "talvoro_server: %s\n", text.toLocal8Bit().constData());
    return 1;
}

int usage()
{
    return fail(QStringLiteral("usage: talvoro_server [--settings Default.ini | --server \"host=... port=... dbname=... "
                               "user=... [sslmode=...]\"] create | copy SHOP.mdb (the password: PGPASSWORD, ~/.pgpass "
                               "or [pg] of the settings)"));
}

// libpq's "key=value key='quoted value'" (blanks around "=" allowed, \\ and \' inside quotes):
// the keys of [pg] and libpq's connection options; any other key is kept to be refused.
std::optional<ServerAddress> fromText(const QString &text, QString *error)
{
    ServerAddress a;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (i < n && text.at(i).isSpace())
            ++i;
    };
    while (true) {
        skipBlanks();
        if (i >= n)
            break;
        const qsizetype keyStart = i;
        while (i < n && text.at(i) != QLatin1Char('=') && !text.at(i).isSpace())
            ++i;
        const QString key = text.mid(keyStart, i - keyStart);
        skipBlanks();
        if (i >= n || text.at(i) != QLatin1Char('=')) {
            *error = QStringLiteral("连接参数“%1”后面缺少“=”：%2").arg(key, text);
            return std::nullopt;
        }
        ++i;
        skipBlanks();
        QString value;
        if (i < n && text.at(i) == QLatin1Char('\'')) {
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar c = text.at(i++);
                if (c == QLatin1Char('\\') && i < n) {
                    value += text.at(i++);
                } else if (c == QLatin1Char('\'')) {
                    closed = true;
                    break;
                } else {
                    value += c;
                }
            }
            if (!closed) {
                *error = QStringLiteral("连接参数“%1”的引号没有结束：%2").arg(key, text);
                return std::nullopt;
            }
        } else {
            while (i < n && !text.at(i).isSpace())
                value += text.at(i++);
        }
        a.set(key, value);
    }
    return a;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // The settings file the programs read: the program folder's, or $TALVORO_HOME's.
    ServerAddress server = TDM_CS::serverIn(Paths::settingsFile());
    while (args.size() >= 2 && args.first().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        const QString value = args.takeFirst();
        if (option == QLatin1String("--settings"))
            server = TDM_CS::serverIn(value);
        else if (option == QLatin1String("--server")) {
            QString error;
            const auto given = fromText(value, &error);
            if (!given)
                return fail(error);
            server = *given;
            // Every local user sees a command line (ps); the password belongs in PGPASSWORD,
            // ~/.pgpass or [pg] of the settings.
            if (!server.password.isEmpty())
                std::fprintf(stderr, "talvoro_server: %s\n",
                             QStringLiteral("警告：命令行中的密码本机其他用户都能看到（ps），请改用环境变量 PGPASSWORD、"
                                            "~/.pgpass 或设置文件的 [pg] 节。")
                                 .toLocal8Bit()
                                 .constData());
        } else
            return usage();
    }
    if (args.isEmpty() || !(args.first() == QLatin1String("create") ? args.size() == 1
                            : args.first() == QLatin1String("copy") ? args.size() == 2 : false))
        return usage();
    if (!server.isSet())
        return fail(QStringLiteral("设置文件的 [pg] 节中没有数据库服务器（dbname 或 service）"));
    if (const QString refused = server.refusal(); !refused.isEmpty())
        return fail(refused);

    QTemporaryDir scratch;
    const QString file = QDir(scratch.path()).filePath(QStringLiteral("data.mdb"));
    QString error;
    if (args.first() == QLatin1String("create")) {
        if (FreshDatabase::write(file, &error) < 0)
            return fail(error);
    } else {
        // The copy brings its source up to this build's schema: that happens to a snapshot (with
        // what the journal holds), never to the shop's own file.
        if (!ServerCopy::snapshot(args.at(1), file, &error))
            return fail(error);
    }
    Database source(QStringLiteral("source"));
    if (!source.open(file, &error))
        return fail(error);
    Database target(QStringLiteral("target"));
    if (!target.openServer(server, &error))
        return fail(error);
    // "create" makes the tables with the shipped first rows; only "copy" copies a shop's rows.
    const QString step = args.first() == QLatin1String("create") ? QStringLiteral("正在创建 %1（%2/%3）")
                                                                  : QStringLiteral("正在复制 %1（%2/%3）");
    const bool ok = ServerCopy::copy(source, target, &error, [&](const QString &table, int done, int total) {
        if (!table.isEmpty())
            say(step.arg(table).arg(done + 1).arg(total));
    });
    if (!ok)
        return fail(error);
    say(QStringLiteral("完成：%1 已可使用。").arg(server.describe()));
    return 0;
}
