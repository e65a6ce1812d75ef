/*
 * Tests IniFile and the Settings layer over it: lookup that ignores case, writes that keep the
 * rest of the file, permission bits on a file that holds passwords, reading GBK text, the cut on
 * long values, failed saves on a full disk that leave the old file intact, default values,
 * re-reading the file on each call, large sections and the file size limit. Most tests write raw
 * bytes into a QTemporaryDir with writeFile and compare the exact bytes from readFile. Settings
 * tests run inside TestHome, whose Default.ini is the file Settings reads.
 */
#include "core/gbk.h"
#include "core/inifile.h"
#include "core/paths.h"
#include "core/report/reporttemplate.h"
#include "core/settings.h"
#include "core/datamodule.h"
#include "tests/support/boundedrun.h"
#include "tests/support/testenv.h"
#include "tests/support/testfaults.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>

namespace {
// On failure QVERIFY returns only from this helper, so the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
// Returns an empty array when the file cannot be opened.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT
private slots:
    void namesMatchWithoutCase()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Default.ini"));
        // Mixes CRLF and LF line endings, and mixes case in section and key names.
        writeFile(path, "[XSD]\r\nsrtxS=45\r\nTXSW=3\r\n[dl]\nUser=wang\n");
        IniFile ini(path);
        QCOMPARE(ini.value(QStringLiteral("xsd"), QStringLiteral("SRTXS")), QStringLiteral("45"));
        QCOMPARE(ini.value(QStringLiteral("Xsd"), QStringLiteral("txsw")), QStringLiteral("3"));
        QCOMPARE(ini.value(QStringLiteral("DL"), QStringLiteral("user")), QStringLiteral("wang"));
        // A missing key gives the supplied default, and contains() reports false for it.
        QCOMPARE(ini.value(QStringLiteral("dl"), QStringLiteral("mm"), QStringLiteral("735")), QStringLiteral("735"));
        QVERIFY(!ini.contains(QStringLiteral("dl"), QStringLiteral("mm")));
    }

    void writeKeepsEverythingElse()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Default.ini"));
        // A comment, an unknown key, a blank line between sections and a non-ASCII value must all
        // survive the writes.
        writeFile(path, "; shop settings\r\n[dl]\r\nuser=sa\r\nunknown=keep me\r\n\r\n[xsd]\r\nGXXH=无顾显\r\n");
        // The existing "user" line is matched without regard to case and replaced, and it keeps
        // its lowercase key.
        QVERIFY(IniFile::write(path, QStringLiteral("DL"), QStringLiteral("USER"), QStringLiteral("li")));
        QVERIFY(IniFile::write(path, QStringLiteral("dl"), QStringLiteral("cs"), QStringLiteral("1")));
        QVERIFY(IniFile::write(path, QStringLiteral("dbdz"), QStringLiteral("sfdz"), QStringLiteral("F")));
        const QString text = QString::fromUtf8(readFile(path));
        // The new key goes at the end of its section, before the blank line; the new section is
        // appended after a blank line, with CRLF endings and UTF-8 text.
        QCOMPARE(text,
                 QStringLiteral("; shop settings\r\n[dl]\r\nuser=li\r\nunknown=keep me\r\ncs=1\r\n\r\n"
                                "[xsd]\r\nGXXH=无顾显\r\n\r\n[dbdz]\r\nsfdz=F\r\n"));
    }

    // The settings hold passwords: other users lose every right to them, on creation and on each
    // rewrite (every save is a new file); the owner and the group keep theirs.
    void othersCannotReadTheSettings_data()
    {
        QTest::addColumn<int>("before"); // -1: no file yet
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("after");
        // New files: 0666 under umask 022 is 0644, and dropping the bits for others gives 0640;
        // under umask 002, 0664 becomes 0660.
        QTest::newRow("new, usual umask") << -1 << 022 << 0640;
        QTest::newRow("new, group umask") << -1 << 002 << 0660;
        // Existing files lose only the bits for others: 0644 becomes 0640 and 0666 becomes 0660.
        QTest::newRow("readable by all") << 0644 << 022 << 0640;
        QTest::newRow("writable by all") << 0666 << 022 << 0660;
        // umask 077 does not narrow an existing file: 0660 stays 0660.
        QTest::newRow("group writes") << 0660 << 077 << 0660;
        QTest::newRow("owner only") << 0600 << 022 << 0600;
    }
    void othersCannotReadTheSettings()
    {
        QFETCH(int, before);
        QFETCH(int, mask);
        QFETCH(int, after);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Default.ini"));
        // umask applies to the whole process, so the guard restores it even when a check fails.
        const mode_t was = ::umask(mode_t(mask));
        const auto maskBack = qScopeGuard([was] { ::umask(was); });
        if (before >= 0) {
            writeFile(path, "[dl]\r\nuser=sa\r\n");
            // chmod ignores the umask, so the file starts with exactly the mode of the case.
            QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(before)) == 0);
        }
        // Reads only the permission bits, or -1 when the file is missing.
        const auto mode = [&] {
            struct stat st{};
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
        };
        QVERIFY(IniFile::write(path, QStringLiteral("dl"), QStringLiteral("mm"), QStringLiteral("secret")));
        // The modes are compared as octal text so that a failure prints a readable mode.
        QCOMPARE(QString::number(mode(), 8), QString::number(after, 8));
        // A second write checks that a rewrite keeps the same mode.
        QVERIFY(IniFile::write(path, QStringLiteral("dl"), QStringLiteral("mm"), QStringLiteral("other")));
        QCOMPARE(QString::number(mode(), 8), QString::number(after, 8));
    }

    void gbkFileIsRead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Default.ini"));
        // The value is stored as GBK bytes, not UTF-8.
        writeFile(path, "[xsd]\r\ntcqx1=" + Gbk::encode(QStringLiteral("指令")) + "\r\n");
        QCOMPARE(IniFile::read(path, QStringLiteral("xsd"), QStringLiteral("tcqx1")), QStringLiteral("指令"));
        // Written back as UTF-8 and still read the same.
        QVERIFY(IniFile::write(path, QStringLiteral("xsd"), QStringLiteral("yl"), QStringLiteral("T")));
        QCOMPARE(IniFile::read(path, QStringLiteral("xsd"), QStringLiteral("tcqx1")), QStringLiteral("指令"));
    }

    void longValueIsCut()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Default.ini"));
        // 3000 characters go in; the value read back has 2047.
        QVERIFY(IniFile::write(path, QStringLiteral("a"), QStringLiteral("b"), QString(3000, QLatin1Char('x'))));
        QCOMPARE(IniFile::read(path, QStringLiteral("a"), QStringLiteral("b")).size(), 2047);
    }

    // A full disk: the save fails and says why, the settings file stays byte for byte as it was
    // and nothing is left beside it. On a real small filesystem (root only) and with the file
    // size limit, which fails the same writes for anybody.
    void fullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<bool>("realFilesystem");
        QTest::newRow("file size limit") << false;
        QTest::newRow("small filesystem") << true;
    }
    void fullDiskKeepsTheOldFile()
    {
        QFETCH(bool, realFilesystem);
        QTemporaryDir dir;
        // The small filesystem is mounted only for the second case.
        std::unique_ptr<TestFaults::SmallFilesystem> small;
        if (realFilesystem) {
            small = std::make_unique<TestFaults::SmallFilesystem>(dir.path(), 64 * 1024);
            if (!small->isMounted())
                QSKIP(qPrintable(small->reason()));
        }
        const QString path = dir.filePath(QStringLiteral("Default.ini"));
        // The old contents span two sections.
        const QByteArray before = "[pg]\r\nhost=192.168.1.10\r\ndbname=talvoro\r\n[dl]\r\nuser=sa\r\n";
        writeFile(path, before);
        QString error;
        bool saved = true;
        if (small) {
            // Fills the filesystem so that the next write cannot complete.
            small->fill();
            // Settings then resolves Default.ini in dir; the guard points it back to its default
            // afterwards.
            Paths::setProgramFolder(dir.path());
            const auto back = qScopeGuard([] { Paths::setProgramFolder(QString()); });
            // Two values are saved in one call through Settings.
            saved = Settings::setValues({{Settings::LoginUser, QStringLiteral("853")}, {Settings::LoginCount, QStringLiteral("7")}},
                                        &error);
        } else {
            // The limit is one byte below the old file's size, and the new text, with "853" in
            // place of "sa", is longer still, so the rewrite fails.
            TestFaults::FullDisk full(before.size() - 1);
            saved = IniFile::write(path, QStringLiteral("dl"), QStringLiteral("user"), QStringLiteral("853"), &error);
        }
        QVERIFY(!saved);
        // The error must give both the reason and the file's path.
        QVERIFY2(error.contains(QStringLiteral("磁盘空间不足")) && error.contains(path), qPrintable(error));
        QCOMPARE(readFile(path), before);
        // Apart from the entry named filler, only Default.ini may remain; no leftover file is
        // allowed.
        QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(QStringLiteral("filler"));
        QCOMPARE(left, QStringList{QStringLiteral("Default.ini")});
    }

    // A print format on a full disk: the same.
    void fullDiskKeepsTheOldTemplate()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("XSD.json"));
        Report::ReportTemplate layout;
        QString error;
        // The first save runs with no limit and must succeed, giving the bytes to compare against.
        QVERIFY2(layout.save(path, &error), qPrintable(error));
        const QByteArray before = readFile(path);
        // An added band changes the content, so the second save must write again, this time under
        // an 8-byte limit.
        layout.bands.append(Report::Band{});
        {
            TestFaults::FullDisk full(8);
            QVERIFY(!layout.save(path, &error));
        }
        QVERIFY2(error.contains(QStringLiteral("磁盘空间不足")), qPrintable(error));
        QCOMPARE(readFile(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("XSD.json")});
    }

    void unwritableFileFails()
    {
        // A folder that does not exist makes the write return false.
        QVERIFY(!IniFile::write(QStringLiteral("/nonexistent-folder/Default.ini"), QStringLiteral("a"),
                                QStringLiteral("b"), QStringLiteral("c")));
    }

    void settingsDefaults_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // Each case is a key's expected value in a fresh TestHome, spelled as it appears in
        // Settings::allKeys.
        QTest::newRow("login name") << "dl" << "user" << "sa";
        QTest::newRow("password") << "dl" << "mm" << "735";
        QTest::newRow("remember") << "dl" << "bcmm" << "T";
        QTest::newRow("count") << "dl" << "cs" << "0";
        QTest::newRow("database switch") << "dbdz" << "sfdz" << "F";
        QTest::newRow("database path") << "dbdz" << "Tdbdz" << "T";
        QTest::newRow("drawer port") << "xsd" << "tcqx1" << "F";
        QTest::newRow("price decimals") << "xsd" << "TXSW" << "2";
        QTest::newRow("birthday days") << "xsd" << "srtxS" << "30";
        QTest::newRow("sms user") << "dxqf" << "UserNameEdt" << "qelvun";
        QTest::newRow("sms days") << "dxqf" << "ts" << "1";
        // This key's default is empty.
        QTest::newRow("scale prefix") << "CZ" << "BZ" << "";
    }
    void settingsDefaults()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        TestHome home;
        const auto keys = Settings::allKeys();
        // Section and name are compared with their case, so the table rows must spell them exactly
        // as allKeys does.
        auto it = std::find_if(keys.begin(), keys.end(), [&](const Settings::Key &k) {
            return section == QLatin1String(k.section) && key == QLatin1String(k.name);
        });
        QVERIFY(it != keys.end());
        QCOMPARE(Settings::value(*it), expected);
    }

    void settingsReadTheFileEachTime()
    {
        TestHome home;
        QVERIFY(!Settings::isOn(Settings::ShortBillNumbers));
        // Nothing reloads the settings between the checks; the new file content alone turns the
        // option on.
        writeFile(home.file(QStringLiteral("Default.ini")), "[XSD]\nddh=T\n");
        QVERIFY(Settings::isOn(Settings::ShortBillNumbers));
        writeFile(home.file(QStringLiteral("Default.ini")), "[XSD]\nddh=t\n");
        QVERIFY(!Settings::isOn(Settings::ShortBillNumbers)); // only exactly "T" is on
    }

    // A long section is read in one pass: each lookup after it costs a hash, whatever comes
    // before the key, and a section written twice still gives its first value.
    void longSectionsReadInOnePass()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Default.ini"));
        // Section pg holds 50000 comment lines and 50000 keys, then host; xsd follows, then a
        // second section PG that repeats host and adds dbname.
        QByteArray text = "[dl]\nUser=wang\n[pg]\n";
        for (int i = 0; i < 50000; ++i)
            text += ";c\n";
        for (int i = 0; i < 50000; ++i)
            text += "k" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\n";
        text += "host=db1\n[xsd]\nsrtxs=1\n[PG]\nhost=db2\ndbname=shop\n";
        // The file stays under the size limit, so it is read at all.
        QVERIFY(text.size() < IniFile::MaxFileBytes);
        writeFile(path, text);
        QString how;
        // All checks must hold within runBounded's bounds; on failure, how carries the message.
        QVERIFY2(runBounded(qint64(512) << 20, 60, [&] {
            const IniFile ini(path);
            const QStringList keys = ini.keys(QStringLiteral("pg"));
            const ServerAddress server = TDM_CS::serverIn(path);
            // keys lists every key line of both pg sections in order, repeats included: 50000 +
            // host + host + dbname = 50003. value gives the first host, db1.
            return keys.size() == 50003 && keys.constLast() == QLatin1String("dbname")
                   && ini.value(QStringLiteral("Pg"), QStringLiteral("HOST")) == QLatin1String("db1")
                   && ini.value(QStringLiteral("pg"), QStringLiteral("k49999")) == QLatin1String("49999")
                   && ini.value(QStringLiteral("pg"), QStringLiteral("dbname")) == QLatin1String("shop")
                   && ini.value(QStringLiteral("xsd"), QStringLiteral("srtxs")) == QLatin1String("1")
                   && server.host == QLatin1String("db1") && server.dbname == QLatin1String("shop")
                   && server.unknown.size() == 50000;
        }, &how), qPrintable(how));
    }

    // A file past the limit is no settings file: it is not read, never saved over, and the
    // start-up says which file and why.
    void fileTooLargeIsNotRead()
    {
        TestHome home;
        const QString path = Settings::file();
        // The prefix "[dl]\nUser=wang\n;" is 16 bytes, so the file is MaxFileBytes + 17 bytes
        // long.
        const QByteArray text = "[dl]\nUser=wang\n;" + QByteArray(IniFile::MaxFileBytes, 'x') + "\n";
        writeFile(path, text);
        IniFile ini(path);
        QVERIFY2(ini.problem().contains(path) && ini.problem().contains(QStringLiteral("1024 KB")), qPrintable(ini.problem()));
        // Nothing is read, so the default "sa" comes back.
        QCOMPARE(ini.value(QStringLiteral("dl"), QStringLiteral("User"), QStringLiteral("sa")), QStringLiteral("sa"));
        QString error;
        // The write refuses with the same message and leaves the bytes unchanged.
        QVERIFY(!IniFile::write(path, QStringLiteral("dl"), QStringLiteral("User"), QStringLiteral("li"), &error));
        QCOMPARE(error, ini.problem());
        QCOMPARE(readFile(path), text);
        QVERIFY2(Settings::fileProblem().contains(ini.problem()), qPrintable(Settings::fileProblem()));
        // At the limit it is still read.
        writeFile(path, "[dl]\nUser=wang\n;" + QByteArray(IniFile::MaxFileBytes - 16, 'x'));
        QVERIFY(readFile(path).size() == IniFile::MaxFileBytes);
        QCOMPARE(IniFile(path).value(QStringLiteral("dl"), QStringLiteral("User")), QStringLiteral("wang"));
        QVERIFY(IniFile(path).problem().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
