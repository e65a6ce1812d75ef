/*
 * Tests the data module that reads the settings file and opens the program's databases. It covers
 * the price format and decimals taken from a setting, the check for a code already in use, and
 * picking the main database from the settings file or a server. It also covers refusing lost
 * settings and foreign files, and the optional goods library. Most tests build a TestHome first,
 * write settings through Settings or IniFile, and then call the module's load or open method,
 * which reads those settings when it is called. Paths::resolve and the defaults of a fresh TDM_CS
 * are checked too.
 */
#include "core/datamodule.h"
#include "core/inifile.h"
#include "core/paths.h"
#include "core/settings.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTest>

class TestDataModule : public QObject
{
    Q_OBJECT
private slots:
    // Each row pairs a stored price-decimals setting with the PriceFormat and PriceDecimals
    // expected after loading. No setting gives 2 places with "#0.00", 1 and 3 give a pattern of
    // that many places, and 0 and 5 keep their count with an empty format. Text that is not a
    // number falls back to 2 with an empty format.
    void priceFormat_data()
    {
        QTest::addColumn<QString>("txsw");
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("decimals");
        // A null QString, not an empty one, marks the row where the key is never written.
        QTest::newRow("missing") << QString() << "#0.00" << 2;
        QTest::newRow("0") << "0" << "" << 0;
        QTest::newRow("1") << "1" << "#0.0" << 1;
        QTest::newRow("3") << "3" << "#0.000" << 3;
        QTest::newRow("5") << "5" << "" << 5;
        QTest::newRow("text") << "x" << "" << 2;
    }
    void priceFormat()
    {
        QFETCH(QString, txsw);
        QFETCH(QString, format);
        QFETCH(int, decimals);
        TestHome home;
        // Only the "missing" row skips the write, so the module meets an absent key rather than an
        // empty value.
        if (!txsw.isNull())
            Settings::setValue(Settings::PriceDecimals, txsw);
        // The fields are only filled in by this call, so it must come after the setting is
        // written.
        home.dm().loadPriceSettings();
        QCOMPARE(home.dm().PriceFormat, format);
        QCOMPARE(home.dm().PriceDecimals, decimals);
    }

    void checkCodeInUse()
    {
        TestHome home;
        ScriptedResponder responder;
        // The test database already holds code 999 in bm_kh, so the call returns true and raises
        // exactly one warning, collected by the ScriptedResponder made above.
        QVERIFY(home.dm().CheckCodeInUse(QStringLiteral("bm_kh"), QStringLiteral("999")));
        QCOMPARE(responder.messages().size(), 1);
        QCOMPARE(responder.lastText(), QStringLiteral("您输入的编码已存在，请更改编码!"));
        QCOMPARE(responder.messages().first().caption, QStringLiteral("提示："));
        QCOMPARE(responder.messages().first().icon, Messages::Icon::Warning);
        // An unused code returns false and adds no message, and the table name is accepted in
        // upper case.
        QVERIFY(!home.dm().CheckCodeInUse(QStringLiteral("BM_KH"), QStringLiteral("998")));
        QCOMPARE(responder.messages().size(), 1);
    }

    void databaseFromSettings()
    {
        TestHome home;
        // sfdz "T" opens the file Tdbdz names, in any letter case of keys and sections.
        const QString other = home.file(QStringLiteral("elsewhere.mdb"));
        // A copy of the working database at another path lets the compare below show that Tdbdz
        // was followed and not the default file.
        QVERIFY(QFile::copy(home.databasePath(), other));
        // Section and key are written in upper case and read back under the lower-case section, so
        // neither match depends on case.
        IniFile::write(Settings::file(), QStringLiteral("DBDZ"), QStringLiteral("SFDZ"), QStringLiteral("T"));
        IniFile::write(Settings::file(), QStringLiteral("dbdz"), QStringLiteral("tdbdz"), other);
        QVERIFY(home.dm().openMainDatabase());
        QCOMPARE(home.dm().db().path(), other);
        // A wrong path is an error, and no empty file appears there.
        IniFile::write(Settings::file(), QStringLiteral("dbdz"), QStringLiteral("Tdbdz"), home.file(QStringLiteral("nope.mdb")));
        QString error;
        QVERIFY(!home.dm().openMainDatabase(&error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(home.file(QStringLiteral("nope.mdb"))));
    }

    // With [pg] set the server takes the place of the file: [dbdz] is not read, even when it names
    // a good file, and a server that does not answer is reported with its address and the hint.
    void unreachableServerIsReported()
    {
        TestHome home;
        if (TestHome::onServer())
            QSKIP("the file of [dbdz] is what this test sets aside");
        // Listening and closing again yields a local port with no listener, so the connection
        // attempt is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        Settings::setValue(Settings::UseDatabasePath, QStringLiteral("T"));
        // DatabasePath names a good file, so a successful open here would mean the server settings
        // had been passed over.
        Settings::setValue(Settings::DatabasePath, home.databasePath());
        Settings::setValue(Settings::ServerHost, QStringLiteral("127.0.0.1"));
        Settings::setValue(Settings::ServerPort, QString::number(port));
        Settings::setValue(Settings::ServerDatabase, QStringLiteral("shop"));
        Settings::setValue(Settings::ServerUser, QStringLiteral("talvoro"));
        Settings::setValue(Settings::ServerPassword, QStringLiteral("s3cret-pw"));
        TDM_CS dm;
        QString error;
        QVERIFY(!dm.openMainDatabase(&error));
        QVERIFY(!dm.db().isOpen());
        const QString head = QStringLiteral("无法连接数据库服务器 shop@127.0.0.1:%1：").arg(port);
        QVERIFY2(error.startsWith(head) && error.size() > head.size() + TDM_CS::ServerSettingsHint.size() + 1, qPrintable(error));
        QVERIFY2(error.endsWith(QLatin1Char('\n') + TDM_CS::ServerSettingsHint), qPrintable(error));
        // The password written into the settings must never show in the message.
        QVERIFY(!error.contains(QStringLiteral("s3cret-pw")));
    }

    // A settings file that is there but empty (written on a full disk) or cannot be read: the
    // program says so and opens nothing, rather than the program folder's own database in place
    // of the one the lost settings named. A missing file is a new installation's.
    void lostSettingsAreReported_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("是空的");
        QTest::newRow("blank lines") << QByteArray("\r\n  \r\n") << QStringLiteral("是空的");
        // "folder" marks the case where a directory sits at the settings path: it exists but
        // cannot be read as a file.
        QTest::newRow("unreadable") << QByteArray("folder") << QStringLiteral("无法读取");
    }
    void lostSettingsAreReported()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        TestHome home;
        if (content == "folder") {
            QVERIFY(QDir().mkpath(Settings::file()));
        } else {
            QFile file(Settings::file());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        TDM_CS dm;
        QString error;
        QVERIFY(!dm.openMainDatabase(&error));
        QVERIFY(!dm.db().isOpen());
        QVERIFY2(error.contains(Settings::file()) && error.contains(expected), qPrintable(error));
        // fileProblem stays set while the problem lasts. Once the file or folder is removed it is
        // empty again, and the open succeeds as for a new installation.
        QVERIFY(!Settings::fileProblem().isEmpty());
        if (content == "folder")
            QDir(Settings::file()).removeRecursively();
        else
            QFile::remove(Settings::file());
        QVERIFY(Settings::fileProblem().isEmpty());
        QVERIFY2(dm.openMainDatabase(&error), qPrintable(error));
    }

    // An empty file or an SQLite file of somebody else's is refused before any login reads it.
    void filesThatAreNotOurDatabasesAreRefused_data()
    {
        QTest::addColumn<bool>("sqlite");
        QTest::newRow("empty file") << false;
        QTest::newRow("SQLite without our tables") << true;
    }
    void filesThatAreNotOurDatabasesAreRefused()
    {
        QFETCH(bool, sqlite);
        TestHome home;
        TDM_CS &dm = home.dm();
        const QString path = home.file(QStringLiteral("other.mdb"));
        if (sqlite) {
            Database other(QStringLiteral("other"));
            QVERIFY(other.create(path));
            // One table of its own makes a valid SQLite file that still lacks the program's
            // tables.
            other.execute(QStringLiteral("create table T (A integer)"));
        } else {
            QFile empty(path);
            QVERIFY(empty.open(QIODevice::WriteOnly));
        }
        IniFile::write(Settings::file(), QStringLiteral("dbdz"), QStringLiteral("sfdz"), QStringLiteral("T"));
        IniFile::write(Settings::file(), QStringLiteral("dbdz"), QStringLiteral("Tdbdz"), path);
        QString error;
        QVERIFY(!dm.openMainDatabase(&error));
        // The message is exact: a fixed prefix followed by the path.
        QCOMPARE(error, QStringLiteral("不是本系统的数据库文件：%1").arg(path));
        QVERIFY(!dm.db().isOpen());
    }

    // With no data/SP.mdb the library stays closed and GoodsLibraryOpen empty. After a copy of the
    // main database is placed there, a second call opens it and sets "T".
    void goodsLibrary()
    {
        TestHome home;
        home.dm().openGoodsLibrary();
        QCOMPARE(home.dm().GoodsLibraryOpen, QString());
        QVERIFY(!home.dm().goodsLibrary().isOpen());
        QVERIFY(QFile::copy(home.databasePath(), home.file(QStringLiteral("data/SP.mdb"))));
        home.dm().openGoodsLibrary();
        QCOMPARE(home.dm().GoodsLibraryOpen, QStringLiteral("T"));
        QVERIFY(home.dm().goodsLibrary().isOpen());
    }

    void pathsMatchWithoutCase()
    {
        TestHome home;
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Backup")));
        // A leading backslash is taken from the home folder and backslashes become slashes. A
        // folder name is matched to the case on disk (backup to Backup), and a doubled backslash
        // gives one separator.
        QCOMPARE(Paths::resolve(QStringLiteral("\\backup\\x.bak")), home.file(QStringLiteral("Backup/x.bak")));
        QCOMPARE(Paths::resolve(QStringLiteral("\\DATA\\data.mdb")), home.databasePath());
        QCOMPARE(Paths::resolve(QStringLiteral("PrintFormat\\\\a.frf")), home.file(QStringLiteral("PrintFormat/a.frf")));
    }

    void bracketsAndEmptyRunValues()
    {
        TDM_CS dm;
        QCOMPARE(dm.BracketOpen, QStringLiteral("["));
        QCOMPARE(dm.BracketClose, QStringLiteral("]"));
        QVERIFY(!dm.db().isOpen());
        // A newly built TDM_CS is the one DM_CS points to, and its database stays closed until an
        // open call.
        QCOMPARE(DM_CS, &dm);
    }
};

QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_datamodule.moc"
