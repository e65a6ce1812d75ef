// scripts/install-missing.cmake, as the build runs it for the shipped database and the starter
// templates: what the program folder lacks is installed, what it holds is the shop's and stays.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// True only when the file opens and every byte is written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as "(missing)", so an absent file fails the compare
    // against either expected content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

} // namespace

class TestInstallMissing : public QObject
{
    Q_OBJECT
private slots:
    void installsOnlyWhatIsMissing_data()
    {
        QTest::addColumn<bool>("wholeFolder");
        QTest::addColumn<bool>("shopHasIt");
        // wholeFolder picks a folder source holding several templates, or otherwise a single-file
        // source; shopHasIt first puts a differing copy into dist.
        QTest::newRow("template missing") << true << false;
        QTest::newRow("template edited by the shop") << true << true;
        QTest::newRow("database missing") << false << false;
        QTest::newRow("database the shop works in") << false << true;
    }
    void installsOnlyWhatIsMissing()
    {
        QFETCH(bool, wholeFolder);
        QFETCH(bool, shopHasIt);
        QTemporaryDir dir;
        const QDir root(dir.path());
        QVERIFY(root.mkpath("starter") && root.mkpath("dist"));
        const QString name = wholeFolder ? QStringLiteral("销售单打印格式.frf") : QStringLiteral("data.mdb");
        QVERIFY(writeFile(root.filePath("starter/" + name), "starter"));
        // This second template is in starter in every case, but it is expected in dist only when
        // the whole folder is the source.
        QVERIFY(writeFile(root.filePath("starter/其他收入单打印格式.frf"), "other starter"));
        if (shopHasIt)
            QVERIFY(writeFile(root.filePath("dist/" + name), "shop's"));

        // SOURCE is either the starter folder or one file inside it.
        const QString source = root.filePath(wholeFolder ? QStringLiteral("starter") : "starter/" + name);
        QProcess cmake;
        cmake.start(QStringLiteral(TALVORO_CMAKE_COMMAND),
                    {"-DSOURCE=" + source, "-DDESTINATION=" + root.filePath("dist"), "-P",
                     QStringLiteral(TALVORO_SOURCE_DIR "/scripts/install-missing.cmake")});
        QVERIFY(cmake.waitForFinished(60000));
        // A failed run puts cmake's stderr into the failure message.
        QVERIFY2(cmake.exitStatus() == QProcess::NormalExit && cmake.exitCode() == 0, cmake.readAllStandardError());

        // A copy already in dist keeps the shop's bytes; only a missing file gets the starter's.
        QCOMPARE(readFile(root.filePath("dist/" + name)), QByteArray(shopHasIt ? "shop's" : "starter"));
        QStringList expected{name};
        if (wholeFolder)
            expected << QStringLiteral("其他收入单打印格式.frf");
        expected.sort();
        // Hidden files are listed too, so a leftover temporary copy would make the lists differ.
        QStringList installed = QDir(root.filePath("dist")).entryList(QDir::Files | QDir::Hidden);
        installed.sort();
        QCOMPARE(installed, expected); // nothing half-copied left behind
    }
};

QTEST_GUILESS_MAIN(TestInstallMissing)
#include "tst_installmissing.moc"
