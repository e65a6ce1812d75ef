// Puts a shop's database on the server named in [pg] of the program folder's settings:
//   talvoro_server [--settings FILE | --server "host=... port=... dbname=... user=... password=..."] create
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
                               "user=... password=...\"] create | copy SHOP.mdb"));
}

// "key=value key=value", the keys of [pg].
ServerAddress fromText(const QString &text)
{
    ServerAddress a;
    for (const QString &part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        const QString key = part.left(eq).trimmed().toLower();
        const QString value = eq < 0 ? QString() : part.mid(eq + 1);
        if (key == QLatin1String("service"))
            a.service = value;
        else if (key == QLatin1String("host"))
            a.host = value;
        else if (key == QLatin1String("port"))
            a.port = value.toInt();
        else if (key == QLatin1String("dbname"))
            a.dbname = value;
        else if (key == QLatin1String("user"))
            a.user = value;
        else if (key == QLatin1String("password"))
            a.password = value;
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
        else if (option == QLatin1String("--server"))
            server = fromText(value);
        else
            return usage();
    }
    if (args.isEmpty() || !(args.first() == QLatin1String("create") ? args.size() == 1
                            : args.first() == QLatin1String("copy") ? args.size() == 2 : false))
        return usage();
    if (!server.isSet())
        return fail(QStringLiteral("设置文件的 [pg] 节中没有数据库服务器（dbname 或 service）"));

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
