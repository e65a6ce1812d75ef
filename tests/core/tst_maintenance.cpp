#include "core/clock.h"
#include "core/fileuse.h"
#include "core/maintenance.h"
#include "core/serverclient.h"
#include "core/settings.h"
#include "tests/support/backuprows.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testfaults.h"
#include "tests/support/testenv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

int count(const QString &backup, const QString &table)
{
    return BackupRows::count(backup, table);
}

QByteArray fileHash(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

// A shop's database file of its own (the build's fresh database) with `items` in BM_XM.
QString shopFile(const QString &folder, const QStringList &items)
{
    const QString path = QDir(folder).filePath(QStringLiteral("shop.mdb"));
    QFile::copy(TestHome::seedDatabase(), path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    Database db(QStringLiteral("shop-file"));
    if (!db.open(path))
        return {};
    for (const QString &code : items)
        db.execute(QStringLiteral("insert into BM_XM (BM, MC, SZ) values (?, 'x', 1)"), {code});
    db.close();
    return path;
}

QStringList itemCodes(TDM_CS &dm)
{
    QStringList codes;
    for (const QSqlRecord &r : dm.db().rows(QStringLiteral("select BM from BM_XM order by BM")))
        codes << r.value(0).toString();
    return codes;
}

void addItems(TDM_CS &dm, int from, int n, int textSize = 8)
{
    Transaction t(dm.db());
    for (int i = from; i < from + n; ++i)
        dm.db().execute(QStringLiteral("insert into BM_XM (BM, MC, SZ) values (?, ?, 1)"),
                        {QStringLiteral("X%1").arg(i), QString(textSize, QLatin1Char('m'))});
    t.commit();
}

int items(TDM_CS &dm)
{
    return dm.db().scalar(QStringLiteral("select count(*) from BM_XM")).toInt();
}

// Another program in a process of its own, as a till is: opens the home's database for each of
// `count` writes, commits one row "T<n>" and closes it again, and writes n on its output once
// the commit has succeeded. A refused open or write is tried again, as a cashier would.
int runWriter(const QStringList &args)
{
    const QString home = args.value(0);
    const int writes = args.value(1).toInt();
    QDeadlineTimer deadline(60000);
    for (int n = 0; n < writes && !deadline.hasExpired();) {
        Database db(QStringLiteral("writer"));
        if (TestHome::openDatabaseAt(home, db)) {
            try {
                Transaction t(db);
                db.execute(QStringLiteral("insert into BM_XM (BM, MC, SZ) values (?, 'sale', 1)"),
                           {QStringLiteral("T%1").arg(n)});
                t.commit();
                std::printf("%d\n", n);
                std::fflush(stdout);
                ++n;
            } catch (const DbError &) {
            }
        }
        db.close();
        QThread::msleep(20);
    }
    return 0;
}

// A program that knows nothing of this system's lock file (an SQLite tool, the sqlite3 shell):
// a plain connection to `args[0]` that commits one row `args[1]` at once, or gives up on a
// lock. Exits 0 once committed, 5 when the file was locked, 1 otherwise.
int runPlainWriter(const QStringList &args)
{
    int code = 1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain"));
        db.setDatabaseName(args.value(0));
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("insert into BM_XM (BM, MC, SZ) values ('%1', 'outside', 1)").arg(args.value(1))))
                code = 0;
            else
                code = q.lastError().nativeErrorCode() == QLatin1String("5") ? 5 : 1;
            std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("plain"));
    return code;
}

// The same tool keeping the file open after one read, until its input closes.
int runPlainReader(const QStringList &args)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain"));
    db.setDatabaseName(args.value(0));
    if (!db.open())
        return 1;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select count(*) from BM_XM")) || !q.next())
        return 1;
    q.finish(); // no read under way: the file only open
    std::printf("open\n");
    std::fflush(stdout);
    char c = 0;
    while (::read(0, &c, 1) > 0) {
    }
    return 0;
}

// Runs the plain writer on `path` once, when the maintenance reaches `statement`.
struct OutsideWrite
{
    static inline QString statement;
    static inline QString path;
    static inline int exitCode = -1;

    static QString probe(const QString &sql)
    {
        if (sql != statement || exitCode != -1)
            return {};
        exitCode = QProcess::execute(QCoreApplication::applicationFilePath(),
                                     {QStringLiteral("--plain-writer"), path, QStringLiteral("SH1")});
        return {};
    }
};

// The writes the writer reported committed, in order.
QStringList committed(QProcess &writer)
{
    QStringList codes;
    for (const QByteArray &line : writer.readAllStandardOutput().split('\n')) {
        if (!line.trimmed().isEmpty())
            codes << QStringLiteral("T") + QString::fromLatin1(line.trimmed());
    }
    return codes;
}

} // namespace

class TestMaintenance : public QObject
{
    Q_OBJECT
private slots:
    void init() { Clock::set(QDateTime(QDate(2024, 3, 5), QTime(9, 5, 7))); }
    void cleanup() { Clock::set(QDateTime()); }

    void fileNames_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("weekday");
        QTest::addColumn<QString>("dated");
        QTest::newRow("tuesday") << QDate(2024, 3, 5) << "星期二" << "20240305.bak";
        QTest::newRow("sunday first") << QDate(2024, 3, 10) << "星期日" << "20240310.bak";
        QTest::newRow("saturday") << QDate(2024, 12, 28) << "星期六" << "20241228.bak";
    }
    void fileNames()
    {
        QFETCH(QDate, day);
        QFETCH(QString, weekday);
        QFETCH(QString, dated);
        QCOMPARE(Maintenance::weekdayName(day), weekday);
        QCOMPARE(Maintenance::datedFileName(day), dated);
    }

    void manualNameAlwaysGetsExtension()
    {
        QCOMPARE(Maintenance::manualBackupFile(QStringLiteral("/b/x")), QStringLiteral("/b/x.bak"));
        QCOMPARE(Maintenance::manualBackupFile(QStringLiteral("/b/x.bak")), QStringLiteral("/b/x.bak.bak"));
    }

    // The copy is taken through the database itself (SQLite, or the server's dump): rows still
    // in the journal are in it, and an old file of the same name is replaced.
    void backupOfLiveDatabase()
    {
        TestHome home;
        TDM_CS &dm = home.dm();
        addItems(dm, 0, 25);
        QDir(home.path()).mkpath(QStringLiteral("b"));
        const QString target = home.file(QStringLiteral("b/x.bak"));
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old backup");
        old.close();
        if (!TestHome::onServer())
            QVERIFY(QFileInfo::exists(home.databasePath() + QStringLiteral("-wal")));
        QString error;
        QVERIFY2(Maintenance(dm).backupTo(target, &error), qPrintable(error));
        QCOMPARE(count(target, QStringLiteral("BM_XM")), 25);
        QCOMPARE(QDir(home.file(QStringLiteral("b"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("x.bak")});
        QVERIFY(items(dm) == 25); // the connection still works
    }

    void backupIntoMissingFolderFails()
    {
        TestHome home;
        QString error;
        QVERIFY(!Maintenance(home.dm()).backupTo(home.file(QStringLiteral("nowhere/x.bak")), &error));
        QVERIFY(!error.isEmpty());
    }

    // The database in use is the one [dbdz] names; that is the one backed up.
    void backupTakesConfiguredDatabase()
    {
        if (TestHome::onServer())
            QSKIP("[dbdz] names a database file; on the server [pg] names the database");
        TestHome home;
        QDir(home.path()).mkpath(QStringLiteral("elsewhere"));
        const QString other = home.file(QStringLiteral("elsewhere/shop.mdb"));
        QVERIFY(QFile::copy(home.databasePath(), other));
        Settings::setValue(Settings::UseDatabasePath, QStringLiteral("T"));
        Settings::setValue(Settings::DatabasePath, other);
        TDM_CS &dm = home.dm();
        QCOMPARE(QFileInfo(dm.db().path()), QFileInfo(other));
        addItems(dm, 0, 3);
        Maintenance m(dm);
        QCOMPARE(QFileInfo(m.databasePath()), QFileInfo(other));
        QVERIFY(m.backupTo(home.file(QStringLiteral("b.bak"))));
        QCOMPARE(count(home.file(QStringLiteral("b.bak")), QStringLiteral("BM_XM")), 3);
        QCOMPARE(count(home.databasePath(), QStringLiteral("BM_XM")), 0);
    }

    void closeQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("folder"); // BF of BM_GSXX; "<sub>" stands for the test folder
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("pathMessage");
        QTest::newRow("yes, no folder set")
            << int(Messages::Answer::Yes) << "" << true
            << QStringList{"backup/20240305.bak", "backup/星期二.bak"} << true;
        QTest::newRow("yes, folder set")
            << int(Messages::Answer::Yes) << "<sub>/bak/" << true
            << QStringList{"bak/20240305.bak", "bak/星期二.bak"} << false;
        QTest::newRow("yes, folder without separator lands beside it")
            << int(Messages::Answer::Yes) << "<sub>/bak" << true
            << QStringList{"bak20240305.bak", "bak星期二.bak"} << false;
        QTest::newRow("yes, folder missing")
            << int(Messages::Answer::Yes) << "<sub>/gone/" << true
            << QStringList{"backup/20240305.bak", "backup/星期二.bak"} << true;
        QTest::newRow("no") << int(Messages::Answer::No) << "" << true << QStringList{"backup/星期二.bak"} << false;
        QTest::newRow("cancel still writes the weekday copy")
            << int(Messages::Answer::Cancel) << "<sub>/bak/" << false << QStringList{"bak/星期二.bak"} << false;
    }
    void closeQuestion()
    {
        QFETCH(int, answer);
        QFETCH(QString, folder);
        QFETCH(bool, closes);
        QFETCH(QStringList, files);
        QFETCH(bool, pathMessage);
        TestHome home;
        TDM_CS &dm = home.dm();
        QDir(home.path()).mkpath(QStringLiteral("bak"));
        folder.replace(QStringLiteral("<sub>"), home.path());
        dm.db().execute(QStringLiteral("update BM_GSXX set BF=?"), {folder});
        addItems(dm, 0, 4);

        ScriptedResponder boxes;
        boxes.enqueue(Messages::Answer(answer));
        QCOMPARE(Maintenance(dm).askBackupOnClose(), closes);
        QCOMPARE(boxes.messages().first().text, QStringLiteral("退出时备份数据吗（是-备份；否-不备份；取消-不退出）？"));
        QCOMPARE(boxes.messages().first().buttons, Messages::Buttons::YesNoCancel);
        QCOMPARE(boxes.texts().contains(QStringLiteral("备份路径错，自动备份到软件安装目录下面\"backup\"")), pathMessage);
        QCOMPARE(boxes.messages().size(), pathMessage ? 2 : 1);

        QStringList found;
        for (const QString &sub : {QStringLiteral("."), QStringLiteral("bak"), QStringLiteral("backup")}) {
            for (const QString &f : QDir(home.file(sub)).entryList({QStringLiteral("*.bak")}, QDir::Files))
                found << (sub == QLatin1String(".") ? f : sub + QLatin1Char('/') + f);
        }
        found.sort();
        files.sort();
        QCOMPARE(found, files);
        for (const QString &f : files)
            QCOMPARE(count(home.file(f), QStringLiteral("BM_XM")), 4);
    }

    void weeklyCopyReplacesLastWeek()
    {
        TestHome home;
        TDM_CS &dm = home.dm();
        ScriptedResponder boxes;
        Maintenance m(dm);
        QVERIFY(m.RunWeeklyBackup());
        addItems(dm, 0, 2);
        Clock::set(QDateTime(QDate(2024, 3, 12), QTime(18, 0)));
        QVERIFY(m.RunWeeklyBackup());
        QCOMPARE(count(home.file(QStringLiteral("backup/星期二.bak")), QStringLiteral("BM_XM")), 2);
        QVERIFY(boxes.messages().isEmpty());
    }

    // An older backup brings the older rows back, and the program keeps working on them.
    void restoreBringsOlderRowsBack()
    {
        TestHome home;
        TDM_CS &dm = home.dm();
        addItems(dm, 0, 5);
        Maintenance m(dm);
        const QString backup = home.file(QStringLiteral("old.bak"));
        QVERIFY(m.backupTo(backup));
        dm.db().execute(QStringLiteral("delete from BM_XM where BM in ('X0', 'X1')"));
        addItems(dm, 100, 7);
        QCOMPARE(items(dm), 10);

        QString error;
        QVERIFY2(m.restoreFrom(backup, &error), qPrintable(error));
        QVERIFY(dm.db().isOpen());
        QCOMPARE(items(dm), 5);
        QVERIFY(dm.db().exists(QStringLiteral("select 1 from BM_XM where BM='X0'")));
        addItems(dm, 200, 1);
        QCOMPARE(items(dm), 6);
        QVERIFY(QFileInfo::exists(backup)); // the backup itself is left as it was
        QCOMPARE(count(backup, QStringLiteral("BM_XM")), 5);
        QCOMPARE(QDir(home.file(QStringLiteral("data"))).entryList({QStringLiteral(".*mdb*")}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    // An interrupted backup or restore leaves its scratch file (and journals) beside the target,
    // with a lock file nobody holds any more: the next start removes them. A scratch file whose
    // lock another program holds is in progress and stays, and so does anything without a lock.
    void abandonedScratchGoesAtTheNextStart()
    {
        TestHome home;
        TDM_CS &dm = home.dm();
        QStringList folders{QStringLiteral("backup")};
        if (!TestHome::onServer())
            folders << QStringLiteral("data");
        const auto make = [&](const QString &file) {
            QFile f(home.file(file));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        };
        QVector<int> held;
        const auto cleanup = qScopeGuard([&] {
            for (int fd : std::as_const(held))
                ::close(fd);
        });
        QStringList stays;
        for (const QString &folder : std::as_const(folders)) {
            QVERIFY(QDir().mkpath(home.file(folder)));
            const QString base = folder + (folder == QLatin1String("data") ? QStringLiteral("/.data.mdb") : QStringLiteral("/.1.bak"));
            for (const char *suffix : {".Ab12Cd", ".Ab12Cd-wal", ".Ab12Cd-shm", ".Ab12Cd.lock"})
                make(base + QLatin1String(suffix));
            for (const char *suffix : {".Qq11Ww", ".Qq11Ww-wal", ".Qq11Ww.lock", ".Oo00Pp"}) {
                make(base + QLatin1String(suffix));
                stays << QFileInfo(home.file(base + QLatin1String(suffix))).fileName();
            }
            const int fd = ::open(QFile::encodeName(home.file(base + QStringLiteral(".Qq11Ww.lock"))).constData(), O_RDONLY);
            QVERIFY(fd >= 0);
            held << fd;
            QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
        }
        dm.db().close();
        QString error;
        QVERIFY2(dm.openMainDatabase(&error), qPrintable(error));
        QStringList left;
        for (const QString &folder : std::as_const(folders))
            left << QDir(home.file(folder)).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
        left.sort();
        stays.sort();
        QCOMPARE(left, stays);
    }

    // A restore on the server runs as one transaction there: when it fails half way (here a view
    // made since the backup keeps one table from being dropped) nothing of it stays.
    void failedRestoreOnServerLeavesData()
    {
        if (!TestHome::onServer())
            QSKIP("on the file a restore is one rename (see busyDatabaseIsLeftAlone)");
        TestHome home;
        TDM_CS &dm = home.dm();
        addItems(dm, 0, 2);
        Maintenance m(dm);
        const QString backup = home.file(QStringLiteral("b.bak"));
        QVERIFY(m.backupTo(backup));
        addItems(dm, 10, 3);
        dm.db().execute(QStringLiteral("update BM_YG set MC='改过' where BM='853'"));
        dm.db().execute(QStringLiteral("create view xm_codes as select BM from BM_XM"));

        QString error;
        QVERIFY(!m.restoreFrom(backup, &error));
        QVERIFY2(error.contains(QStringLiteral("xm_codes")), qPrintable(error));
        QVERIFY(dm.db().isOpen());
        QCOMPARE(items(dm), 5);
        QCOMPARE(dm.db().scalar(QStringLiteral("select MC from BM_YG where BM='853'")).toString(), QStringLiteral("改过"));
        QVERIFY(dm.db().exists(QStringLiteral("select 1 from xm_codes where BM='X10'")));

        // Without the view the same backup goes back in whole.
        dm.db().execute(QStringLiteral("drop view xm_codes"));
        QVERIFY2(m.restoreFrom(backup, &error), qPrintable(error));
        QCOMPARE(items(dm), 2);
        QVERIFY(dm.db().scalar(QStringLiteral("select MC from BM_YG where BM='853'")).toString() != QStringLiteral("改过"));
    }

    // A backup of the file cannot go onto the server: it is refused with the way that does it.
    void fileBackupOnServerIsRefused()
    {
        if (!TestHome::onServer())
            QSKIP("only the server tells its backups from the file's");
        TestHome home;
        TDM_CS &dm = home.dm();
        addItems(dm, 0, 3);
        const QString fileBackup = home.file(QStringLiteral("file.bak"));
        QVERIFY(QFile::copy(TestHome::seedDatabase(), fileBackup));
        QString error;
        QVERIFY(!Maintenance(dm).restoreFrom(fileBackup, &error));
        QVERIFY2(error.contains(QStringLiteral("复制数据库文件到服务器")), qPrintable(error));
        QCOMPARE(items(dm), 3);
    }

    // Without the server's client programs a backup says so; the file's backup needs none.
    void missingClientProgram()
    {
        TestHome home;
        TDM_CS &dm = home.dm();
        QTemporaryDir emptyPath;
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", emptyPath.path().toLocal8Bit());
        QString error;
        const bool ok = Maintenance(dm).backupTo(home.file(QStringLiteral("x.bak")), &error);
        qputenv("PATH", path);
        QCOMPARE(ok, !TestHome::onServer());
        if (TestHome::onServer()) {
            QCOMPARE(error, ServerClient::missingProgramText(QStringLiteral("pg_dump")));
            QCOMPARE(QDir(home.path()).entryList({QStringLiteral("*.bak*")}, QDir::Files | QDir::Hidden), QStringList());
        }
    }

    // The address goes to the client programs without the password, each value quoted.
    void connectionStringLeavesOutPassword()
    {
        ServerAddress a;
        a.host = QStringLiteral("/tmp/a b");
        a.port = 5439;
        a.dbname = QStringLiteral("shop's");
        a.user = QStringLiteral("clerk");
        a.password = QStringLiteral("secret735");
        const QString text = ServerClient::connectionString(a);
        QVERIFY(!text.contains(QStringLiteral("secret735")));
        QVERIFY2(text.startsWith(QStringLiteral("host='/tmp/a b' port='5439' dbname='shop\\'s' user='clerk' ")),
                 qPrintable(text));
    }

    // Backup and restore connect as every connection of the programs does: with the settings'
    // options (encryption, certificates, the address, the password file), and never with an
    // address whose keys they do not know.
    void clientProgramsTakeTheSettingsOptions()
    {
        ServerAddress a;
        a.dbname = QStringLiteral("shop");
        a.set(QStringLiteral("sslmode"), QStringLiteral("verify-full"));
        a.set(QStringLiteral("sslrootcert"), QStringLiteral("/etc/shop/ca's.pem"));
        a.set(QStringLiteral("hostaddr"), QStringLiteral("192.0.2.7"));
        a.set(QStringLiteral("passfile"), QStringLiteral("/etc/shop/pgpass"));
        const QString text = ServerClient::connectionString(a);
        for (const QString &part : {QStringLiteral("sslmode='verify-full'"), QStringLiteral("sslrootcert='/etc/shop/ca\\'s.pem'"),
                                    QStringLiteral("hostaddr='192.0.2.7'"), QStringLiteral("passfile='/etc/shop/pgpass'")})
            QVERIFY2(text.contains(QLatin1Char(' ') + part), qPrintable(text));

        ServerAddress unknown = a;
        unknown.set(QStringLiteral("sslmod"), QStringLiteral("require"));
        QString error;
        QVERIFY(!ServerClient::run(QStringLiteral("true"), {}, &unknown, nullptr, &error));
        QCOMPARE(error, QStringLiteral("无法连接%1：%2").arg(unknown.describe(), unknown.refusal()));

        if (!TestHome::onServer())
            return;
        // The test cluster takes writes: a client that asks for a read-only server (as it could
        // ask for encryption, which its local socket never has) finds none.
        TestHome home;
        ServerAddress server = home.dm().db().server();
        server.set(QStringLiteral("target_session_attrs"), QStringLiteral("read-only"));
        QVERIFY(!ServerClient::run(QStringLiteral("pg_dump"), {QStringLiteral("--schema-only")}, &server, nullptr, &error));
        QVERIFY2(error.contains(QStringLiteral("not read-only")), qPrintable(error));
        server.options.clear();
        QVERIFY2(ServerClient::run(QStringLiteral("pg_dump"), {QStringLiteral("--schema-only")}, &server, nullptr, &error),
                 qPrintable(error));
    }

    // The client programs give up on a silent network as soon as the programs do, and a server
    // that is not there is told as the programs tell it, in Chinese.
    void clientProgramsOnAnUnreachableServer()
    {
        const QString text = ServerClient::connectionString(ServerAddress());
        for (const QString &option : Database::linkOptions())
            QVERIFY2(text.contains(QLatin1Char(' ') + option), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("tcp_user_timeout=%1").arg(Database::deadLinkMs())), qPrintable(text));
        if (QStandardPaths::findExecutable(QStringLiteral("pg_dump")).isEmpty())
            QSKIP("pg_dump is not installed");
        QTemporaryDir nowhere;
        ServerAddress address;
        address.host = nowhere.path();
        address.port = 5999;
        address.dbname = QStringLiteral("talvoro");
        QString error;
        QVERIFY(!ServerClient::run(QStringLiteral("pg_dump"), {QStringLiteral("--schema-only")}, &address, nullptr, &error));
        QCOMPARE(error, QStringLiteral("无法连接%1：服务器没有在这个地址和端口上接受连接（服务器没有启动，或不允许从网络连接）\n")
                                .arg(address.describe())
                            + Database::ServerSettingsHint);
    }

    // A shop's file replaces the server's data; the file itself stays as it was.
    void copyFileToServer()
    {
        if (!TestHome::onServer())
            QSKIP("copies onto a server only");
        TestHome home;
        TDM_CS &dm = home.dm();
        addItems(dm, 0, 2);
        const QString file = shopFile(home.path(), {QStringLiteral("F1"), QStringLiteral("F2"), QStringLiteral("F3")});
        QVERIFY(!file.isEmpty());
        const QByteArray before = fileHash(file);
        QStringList tables;
        QString error;
        QVERIFY2(Maintenance(dm).copyFileToServer(file, &error, [&](const QString &t, int, int) { tables << t; }),
                 qPrintable(error));
        QVERIFY(tables.contains(QStringLiteral("BM_XM"), Qt::CaseInsensitive));
        QVERIFY(dm.db().isOpen() && dm.db().isServer());
        QCOMPARE(itemCodes(dm), (QStringList{"F1", "F2", "F3"}));
        QCOMPARE(fileHash(file), before);
        addItems(dm, 100, 1); // the server's own keys go on after the copied rows
        QCOMPARE(items(dm), 4);
    }

    // A file the back office still has open keeps its newest rows in the journal: they are copied.
    void copyFileToServerTakesRowsInTheJournal()
    {
        if (!TestHome::onServer())
            QSKIP("copies onto a server only");
        TestHome home;
        TDM_CS &dm = home.dm();
        const QString file = shopFile(home.path(), {QStringLiteral("F1")});
        Database holder(QStringLiteral("still-open"));
        QVERIFY(holder.open(file));
        holder.execute(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
        holder.execute(QStringLiteral("insert into BM_XM (BM, MC, SZ) values ('F2', 'x', 1)"));
        QVERIFY(QFileInfo(file + QStringLiteral("-wal")).size() > 0);
        QString error;
        QVERIFY2(Maintenance(dm).copyFileToServer(file, &error), qPrintable(error));
        QCOMPARE(itemCodes(dm), (QStringList{"F1", "F2"}));
    }

    // A value the server refuses stops the copy with its place named; the server keeps its data.
    void refusedCopyLeavesServerData()
    {
        if (!TestHome::onServer())
            QSKIP("copies onto a server only");
        TestHome home;
        TDM_CS &dm = home.dm();
        addItems(dm, 0, 2);
        const QString file = shopFile(home.path(), {QStringLiteral("F1"), QStringLiteral("F2")});
        {
            Database shop(QStringLiteral("shop-edit"));
            QVERIFY(shop.open(file));
            shop.execute(QStringLiteral("update BM_XM set SZ='abc' where BM='F2'"));
        }
        QString error;
        QVERIFY(!Maintenance(dm).copyFileToServer(file, &error));
        QVERIFY2(error.contains(QStringLiteral("BM_XM")) && error.contains(QStringLiteral("SZ")), qPrintable(error));
        QCOMPARE(itemCodes(dm), (QStringList{"X0", "X1"}));

        // Not one of our files, or another desktop connected: refused before anything is done.
        QVERIFY(!Maintenance(dm).copyFileToServer(home.file(QStringLiteral("Default.ini")), &error));
        QVERIFY2(error.contains(QStringLiteral("Default.ini")), qPrintable(error));
        Database other(QStringLiteral("other-desktop"));
        QVERIFY(home.openDatabase(other));
        QVERIFY(!Maintenance(dm).copyFileToServer(shopFile(home.path() + QStringLiteral("/data"), {}), &error));
        QCOMPARE(error, Database::busyText());
        QCOMPARE(itemCodes(dm), (QStringList{"X0", "X1"}));
    }

    // A reopen that fails after the replacement is reported, not hidden behind a success.
    void failedReopenIsReported()
    {
        TestHome home;
        TDM_CS &dm = home.dm();
        Maintenance m(dm);
        const QString backup = home.file(QStringLiteral("b.bak"));
        QVERIFY(m.backupTo(backup));
        if (TestHome::onServer()) {
            Settings::setValue(Settings::ServerDatabase, QStringLiteral("away_db"));
        } else {
            Settings::setValue(Settings::UseDatabasePath, QStringLiteral("T"));
            Settings::setValue(Settings::DatabasePath, home.file(QStringLiteral("moved/away.mdb")));
        }
        QString error;
        QVERIFY(!m.restoreFrom(backup, &error));
        QVERIFY2(error.contains(QStringLiteral("away")), qPrintable(error));
        QVERIFY(!dm.db().isOpen());
    }

    // The new file takes the old one's mode, not the scratch file's 0600 or SQLite's 0644, but
    // never other users' rights.
    void restoreAndCompactKeepTheFileMode_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("restore") << true;
        QTest::newRow("compact") << false;
    }
    void restoreAndCompactKeepTheFileMode()
    {
        QFETCH(bool, restore);
        if (TestHome::onServer())
            QSKIP("the server keeps its own files");
        TestHome home;
        TDM_CS &dm = home.dm();
        Maintenance m(dm);
        const QString backup = home.file(QStringLiteral("b.bak"));
        QVERIFY(m.backupTo(backup));
        const auto group = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup;
        // 0664: shared with another account of the group, and readable by anyone.
        QVERIFY(QFile::setPermissions(home.databasePath(), group | QFileDevice::ReadOther));
        QVERIFY(QFile::setPermissions(backup, group | QFileDevice::ReadOther));
        QString error;
        QVERIFY2(restore ? m.restoreFrom(backup, &error) : m.compact(&error), qPrintable(error));
        QCOMPARE(QFile::permissions(home.databasePath()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), group);
    }

    // The database file, its journals and every backup hold passwords and members: none keeps a
    // right for other users of the machine, whatever the file had before. A backup whose name is
    // a symbolic link replaces the link and leaves what it pointed at alone.
    void shopFilesKeepNoRightForOthers()
    {
        if (TestHome::onServer())
            QSKIP("the server keeps its own files");
        const auto others = QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        TestHome home;
        const QString shop = shopFile(home.path(), {QStringLiteral("01")});
        QVERIFY(QFile::setPermissions(shop, open)); // 0644, as a build or an older version left it
        {
            Database db(QStringLiteral("opened"));
            QVERIFY(db.open(shop));
            db.execute(QStringLiteral("insert into BM_XM (BM, MC, SZ) values ('02', 'x', 1)"));
            for (const QString &file : {shop, shop + QStringLiteral("-wal"), shop + QStringLiteral("-shm")}) {
                QVERIFY2(QFileInfo::exists(file), qPrintable(file));
                QCOMPARE(QFile::permissions(file) & others, QFileDevice::Permissions());
                QVERIFY(QFile::permissions(file) & QFileDevice::ReadGroup);
            }
        }
        const QString made = home.file(QStringLiteral("new.mdb"));
        {
            Database db(QStringLiteral("made"));
            QVERIFY(db.create(made));
        }
        QCOMPARE(QFile::permissions(made) & others, QFileDevice::Permissions());

        TDM_CS &dm = home.dm();
        addItems(dm, 0, 3);
        Maintenance m(dm);
        const QString victim = home.file(QStringLiteral("victim.txt"));
        QFile v(victim);
        QVERIFY(v.open(QIODevice::WriteOnly));
        v.write("not a backup");
        v.close();
        QVERIFY(QFile::setPermissions(victim, open));
        const QString link = home.file(QStringLiteral("link.bak"));
        QVERIFY(QFile::link(victim, link));
        const QString old = home.file(QStringLiteral("old.bak"));
        QVERIFY(m.backupTo(old));
        QVERIFY(QFile::setPermissions(old, open));
        for (const QString &target : {link, old, home.file(QStringLiteral("fresh.bak"))}) {
            QString error;
            QVERIFY2(m.backupTo(target, &error), qPrintable(error));
            QVERIFY(!QFileInfo(target).isSymLink());
            QCOMPARE(count(target, QStringLiteral("BM_XM")), 3);
            QCOMPARE(QFile::permissions(target) & others, QFileDevice::Permissions());
        }
        QCOMPARE(QFile::permissions(old) & QFileDevice::ReadGroup, QFileDevice::ReadGroup);
        QVERIFY(v.open(QIODevice::ReadOnly));
        QCOMPARE(v.readAll(), QByteArray("not a backup"));
        QCOMPARE(QFile::permissions(victim), QFile::permissions(victim) | open);
    }

    void restoreRefusesBadFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not a database") << QByteArray("this is no database at all, just some text");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("missing file") << QByteArray("<missing>");
    }
    void restoreRefusesBadFiles()
    {
        QFETCH(QByteArray, content);
        TestHome home;
        TDM_CS &dm = home.dm();
        addItems(dm, 0, 3);
        const QString bad = home.file(QStringLiteral("bad.bak"));
        if (content != "<missing>") {
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        QString error;
        QVERIFY(!Maintenance(dm).restoreFrom(bad, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(dm.db().isOpen());
        QCOMPARE(items(dm), 3);
        QCOMPARE(QDir(home.file(QStringLiteral("data"))).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    // Another program holding the database: restore and compact refuse and leave it as it was.
    // The server compacts while others work on.
    void busyDatabaseIsLeftAlone()
    {
        TestHome home;
        TDM_CS &dm = home.dm();
        addItems(dm, 0, 3);
        Maintenance m(dm);
        const QString backup = home.file(QStringLiteral("b.bak"));
        QVERIFY(m.backupTo(backup));
        addItems(dm, 10, 2);
        Database other(QStringLiteral("other-program"));
        QVERIFY(home.openDatabase(other));
        QCOMPARE(other.scalar(QStringLiteral("select count(*) from BM_XM")).toInt(), 5);

        QString error;
        QVERIFY(!m.restoreFrom(backup, &error));
        QCOMPARE(error, Database::busyText());
        QCOMPARE(m.compact(&error), TestHome::onServer());
        QCOMPARE(items(dm), 5);
        QCOMPARE(other.scalar(QStringLiteral("select count(*) from BM_XM")).toInt(), 5);
        QVERIFY(!QFileInfo::exists(home.file(QStringLiteral("data/temp.mdb"))));
    }

    // A till writes in a process of its own, opening the file for each sale, while the back office
    // compacts or restores again and again. The file is held against it for the whole run: each
    // write it was told succeeded is in the file afterwards (after a restore: each one made after
    // the last restore, so the rows kept are the last ones written), and the file opens cleanly.
    void replacingRacesNoWriter_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("compact") << false;
        QTest::newRow("restore") << true;
    }
    void replacingRacesNoWriter()
    {
        if (TestHome::onServer())
            QSKIP("the server keeps its own files");
        QFETCH(bool, restore);
        TestHome home;
        TDM_CS &dm = home.dm();
        addItems(dm, 0, 2);
        Maintenance m(dm);
        const QString backup = home.file(QStringLiteral("b.bak"));
        QVERIFY(m.backupTo(backup));

        QProcess writer;
        writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--writer"), home.path(), QStringLiteral("40")});
        QVERIFY(writer.waitForStarted());
        const auto stop = qScopeGuard([&writer] {
            writer.kill();
            writer.waitForFinished(5000);
        });
        int done = 0;
        int refused = 0;
        do {
            QString error;
            if (restore ? m.restoreFrom(backup, &error) : m.compact(&error)) {
                ++done;
                QThread::msleep(30); // the till's turn
            } else if (error == Database::busyText())
                ++refused;
            else
                QFAIL(qPrintable(error));
        } while (!writer.waitForFinished(5));
        QCOMPARE(writer.exitCode(), 0);
        QVERIFY2(done > 0, "no run found the file free");
        const QStringList written = committed(writer);
        QCOMPARE(written.size(), 40);

        // What a program starting now finds.
        dm.db().close();
        for (const char *journal : {"-wal", "-shm"})
            QVERIFY(!QFileInfo::exists(home.databasePath() + QLatin1String(journal)));
        QString error;
        QVERIFY2(dm.openMainDatabase(&error), qPrintable(error));
        QCOMPARE(dm.db().scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        QStringList kept;
        for (const QSqlRecord &r : dm.db().rows(QStringLiteral("select BM from BM_XM where BM like 'T%' order by rowid")))
            kept << r.value(0).toString();
        if (restore)
            QCOMPARE(kept, written.mid(written.size() - kept.size()));
        else
            QCOMPARE(kept, written);
        QVERIFY(dm.db().exists(QStringLiteral("select 1 from BM_XM where BM = 'X1'")));
        qInfo("%d runs, %d refused while the till had the file open", done, refused);
    }

    // From the start of the copy to the rename, a compact or restore holds SQLite's own lock on
    // the file: a program that knows nothing of this system's lock (the sqlite3 shell) is told
    // the file is locked instead of committing a row into the file about to be replaced, which
    // would be gone after "帐套压缩修复成功！".
    void outsideWriterFindsTheFileLocked_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::addColumn<QString>("statement");
        QTest::newRow("compact, as the copy starts") << false << "VACUUM INTO ?";
        QTest::newRow("compact, copy made, before the rename") << false << "PRAGMA integrity_check";
        QTest::newRow("restore, copy made, before the rename") << true << "PRAGMA integrity_check";
    }
    void outsideWriterFindsTheFileLocked()
    {
        if (TestHome::onServer())
            QSKIP("the server keeps its own files");
        QFETCH(bool, restore);
        QFETCH(QString, statement);
        TestHome home;
        TDM_CS &dm = home.dm();
        addItems(dm, 0, 3);
        Maintenance m(dm);
        const QString backup = home.file(QStringLiteral("b.bak"));
        QVERIFY(m.backupTo(backup));
        addItems(dm, 10, 2);

        OutsideWrite::statement = statement;
        OutsideWrite::path = home.databasePath();
        OutsideWrite::exitCode = -1;
        Database::setStatementProbe(&OutsideWrite::probe);
        const auto unprobe = qScopeGuard([] { Database::setStatementProbe(nullptr); });
        QString error;
        QVERIFY2(restore ? m.restoreFrom(backup, &error) : m.compact(&error), qPrintable(error));
        Database::setStatementProbe(nullptr);
        QCOMPARE(OutsideWrite::exitCode, 5); // "database is locked"
        QCOMPARE(items(dm), restore ? 3 : 5);
        QCOMPARE(dm.db().scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        // And once the run is over the tool writes into the file in place.
        QCOMPARE(QProcess::execute(QCoreApplication::applicationFilePath(),
                                   {QStringLiteral("--plain-writer"), home.databasePath(), QStringLiteral("SH2")}),
                 0);
        QVERIFY(dm.db().exists(QStringLiteral("select 1 from BM_XM where BM = 'SH2'")));
    }

    // Such a program holding the file open (which it would go on writing into after the rename)
    // keeps a compact or restore from starting.
    void outsideProgramKeepsTheFile()
    {
        if (TestHome::onServer())
            QSKIP("the server keeps its own files");
        TestHome home;
        TDM_CS &dm = home.dm();
        addItems(dm, 0, 5);
        Maintenance m(dm);
        QProcess reader;
        reader.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--plain-reader"), home.databasePath()});
        QVERIFY(reader.waitForReadyRead(10000));
        const auto stop = qScopeGuard([&reader] {
            reader.closeWriteChannel();
            reader.waitForFinished(5000);
        });
        QString error;
        QVERIFY(!m.compact(&error));
        QCOMPARE(error, Database::busyText());
        QCOMPARE(items(dm), 5);
        QVERIFY(!QFileInfo::exists(home.file(QStringLiteral("data/temp.mdb"))));
    }

    // The compact's copy of the shop, data/temp.mdb, and its journals keep no right for other
    // users while they exist; one a crash left behind goes at the next start.
    void compactCopyIsPrivate()
    {
        if (TestHome::onServer())
            QSKIP("the server keeps its own files");
        const mode_t mask = ::umask(022);
        const auto back = qScopeGuard([mask] { ::umask(mask); });
        TestHome home;
        TDM_CS &dm = home.dm();
        addItems(dm, 0, 3);
        static QStringList modes;
        static QString scratch;
        modes.clear();
        scratch = home.file(QStringLiteral("data/temp.mdb"));
        Database::setStatementProbe([](const QString &sql) {
            if (sql == QLatin1String("PRAGMA integrity_check") && modes.isEmpty()) {
                for (const QString &file : {scratch, scratch + QStringLiteral("-wal"), scratch + QStringLiteral("-shm")}) {
                    struct stat st{};
                    if (::stat(QFile::encodeName(file).constData(), &st) == 0)
                        modes << QStringLiteral("%1 %2").arg(QFileInfo(file).fileName()).arg(st.st_mode & 0777, 0, 8);
                }
            }
            return QString();
        });
        const auto unprobe = qScopeGuard([] { Database::setStatementProbe(nullptr); });
        QString error;
        QVERIFY2(Maintenance(dm).compact(&error), qPrintable(error));
        Database::setStatementProbe(nullptr);
        QCOMPARE(modes, (QStringList{QStringLiteral("temp.mdb 600"), QStringLiteral("temp.mdb-wal 600"),
                                     QStringLiteral("temp.mdb-shm 600")}));

        // A crash during a compact leaves the copy and its journal behind.
        for (const QString &file : {scratch, scratch + QStringLiteral("-wal")}) {
            QFile left(file);
            QVERIFY(left.open(QIODevice::WriteOnly));
            left.write("the shop's data");
        }
        dm.db().close();
        QVERIFY2(dm.openMainDatabase(&error), qPrintable(error));
        QCOMPARE(QDir(home.file(QStringLiteral("data"))).entryList({QStringLiteral("temp.mdb*")}, QDir::Files | QDir::Hidden),
                 QStringList());
        QCOMPARE(items(dm), 3);
    }

    // A disk that fills up is told as such by backup, restore and compact alike, and the shop's
    // file stays as it was. A backup of a newer version is named as the user chose it.
    void fullDiskIsToldAsSuch_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("backup") << "backup";
        QTest::newRow("restore") << "restore";
        QTest::newRow("compact") << "compact";
    }
    void fullDiskIsToldAsSuch()
    {
        if (TestHome::onServer())
            QSKIP("the server keeps its own files");
        QFETCH(QString, action);
        TestHome home;
        TDM_CS &dm = home.dm();
        addItems(dm, 0, 300, 400);
        Maintenance m(dm);
        const QString backup = home.file(QStringLiteral("b.bak"));
        QVERIFY(m.backupTo(backup));
        addItems(dm, 1000, 2);
        dm.db().close();
        const qint64 size = QFileInfo(home.databasePath()).size();
        const QString folder = home.file(QStringLiteral("small"));
        QVERIFY(QDir().mkpath(folder));
        TestFaults::SmallFilesystem small(folder, size + 128 * 1024);
        if (!small.isMounted())
            QSKIP(qPrintable(small.reason()));
        const QString live = folder + QStringLiteral("/data.mdb");
        QVERIFY(QFile::copy(home.databasePath(), live));
        Settings::setValue(Settings::UseDatabasePath, QStringLiteral("T"));
        Settings::setValue(Settings::DatabasePath, live);
        QString error;
        QVERIFY2(dm.openMainDatabase(&error), qPrintable(error));
        QCOMPARE(items(dm), 302);
        bool ok = true;
        if (action == QLatin1String("backup"))
            ok = m.backupTo(folder + QStringLiteral("/x.bak"), &error);
        else if (action == QLatin1String("restore"))
            ok = m.restoreFrom(backup, &error);
        else
            ok = m.compact(&error);
        QVERIFY(!ok);
        QCOMPARE(error, Database::fullDiskText());
        QVERIFY(dm.db().isOpen());
        QCOMPARE(items(dm), 302);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("data.mdb"), QStringLiteral("data.mdb-lock"), QStringLiteral("data.mdb-shm"),
                              QStringLiteral("data.mdb-wal")}));
    }

    void newerBackupIsNamedAsChosen()
    {
        if (TestHome::onServer())
            QSKIP("a server's backup is pg_restore's");
        TestHome home;
        TDM_CS &dm = home.dm();
        const QString backup = home.file(QStringLiteral("newer.bak"));
        QVERIFY(Maintenance(dm).backupTo(backup));
        {
            Database newer(QStringLiteral("newer"));
            QVERIFY(newer.open(backup));
            newer.setSchemaVersion(newer.schemaVersion() + 1);
        }
        QString error;
        QVERIFY(!Maintenance(dm).restoreFrom(backup, &error));
        QCOMPARE(error, QStringLiteral("数据库文件的版本比本程序新，请使用新版本的程序：%1").arg(backup));
        QVERIFY(dm.db().isOpen());
    }

    // Nothing opens the file while a restore or compact holds it: another program waits for it;
    // the thread that holds it reads it through the hold.
    void heldFileIsRefused()
    {
        if (TestHome::onServer())
            QSKIP("the server keeps its own files");
        TestHome home;
        home.dm().db().close();
        QString error;
        std::unique_ptr<FileUse> alone = FileUse::takeAlone(home.databasePath(), &error);
        QVERIFY2(alone, qPrintable(error));
        QVERIFY(!FileUse::takeAlone(home.databasePath(), &error));
        QCOMPARE(error, Database::busyText());
        QVERIFY(alone->database().hasTable(QStringLiteral("BM_XM")));

        QProcess other;
        other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--writer"), home.path(), QStringLiteral("1")});
        QVERIFY(other.waitForStarted());
        QThread::msleep(500);
        QCOMPARE(other.state(), QProcess::Running); // waiting for the file
        alone.reset();
        QVERIFY(other.waitForFinished(20000));
        QCOMPARE(committed(other), QStringList{QStringLiteral("T0")});
    }

    void compactShrinksAndKeepsData()
    {
        if (TestHome::onServer())
            QSKIP("the server's compact is compactOnServer");
        TestHome home;
        TDM_CS &dm = home.dm();
        addItems(dm, 0, 3000, 400);
        dm.db().execute(QStringLiteral("delete from BM_XM where BM <> 'X7' and BM <> 'X2999'"));
        // Fold the journal into the file, so the size compared is the file's own.
        dm.db().close();
        QVERIFY(dm.openMainDatabase());
        const qint64 before = QFileInfo(home.databasePath()).size();
        const QString beforeItems = dm.db().scalar(QStringLiteral("select group_concat(BM) from BM_XM")).toString();
        const int employees = dm.db().scalar(QStringLiteral("select count(*) from BM_YG")).toInt();

        QFile stale(home.file(QStringLiteral("data/temp.mdb")));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("left from an earlier attempt");
        stale.close();

        QString error;
        QVERIFY2(Maintenance(dm).compact(&error), qPrintable(error));
        QVERIFY(dm.db().isOpen());
        const qint64 after = QFileInfo(home.databasePath()).size();
        QVERIFY2(after < before / 2, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
        QCOMPARE(dm.db().scalar(QStringLiteral("select group_concat(BM) from BM_XM")).toString(), beforeItems);
        QCOMPARE(dm.db().scalar(QStringLiteral("select count(*) from BM_YG")).toInt(), employees);
        QCOMPARE(dm.db().scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        QCOMPARE(QDir(home.file(QStringLiteral("data"))).entryList({QStringLiteral("*temp*")}, QDir::Files | QDir::Hidden),
                 QStringList());
        addItems(dm, 5000, 1);
        QCOMPARE(items(dm), 3);
    }

    // On the server the space of deleted rows goes back to the server and its statistics are
    // renewed (VACUUM ANALYZE); the data stay as they are.
    void compactOnServer()
    {
        if (!TestHome::onServer())
            QSKIP("the file's compact is compactShrinksAndKeepsData");
        TestHome home;
        TDM_CS &dm = home.dm();
        addItems(dm, 0, 300, 100);
        dm.db().execute(QStringLiteral("delete from BM_XM where BM <> 'X7'"));
        const QString vacuumed = QStringLiteral("select count(*) from pg_stat_user_tables where relname = 'bm_xm' "
                                                "and last_vacuum is not null and last_analyze is not null");
        QCOMPARE(dm.db().scalar(vacuumed).toInt(), 0);
        QString error;
        QVERIFY2(Maintenance(dm).compact(&error), qPrintable(error));
        QCOMPARE(dm.db().scalar(vacuumed).toInt(), 1);
        QCOMPARE(itemCodes(dm), QStringList{QStringLiteral("X7")});
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--writer"))
        return runWriter(args.mid(2));
    if (args.value(1) == QLatin1String("--plain-writer"))
        return runPlainWriter(args.mid(2));
    if (args.value(1) == QLatin1String("--plain-reader"))
        return runPlainReader(args.mid(2));
    TestMaintenance test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_maintenance.moc"
