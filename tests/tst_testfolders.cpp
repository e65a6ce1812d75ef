// Each test program runs with a temporary folder and a runtime folder of its own (see
// tests/CMakeLists.txt), so lock files of programs running elsewhere never reach it.
#include "core/product.h"
#include "core/singleinstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

namespace {
QString ownFolder(const QString &kind)
{
    return QDir(QStringLiteral(TALVORO_TEST_FOLDERS)).filePath(QCoreApplication::applicationName() + QLatin1Char('/') + kind);
}
} // namespace

class TestTestFolders : public QObject
{
    Q_OBJECT
private slots:
    void foldersAreThisTestsOwn()
    {
        QCOMPARE(QDir::tempPath(), ownFolder(QStringLiteral("tmp")));
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        QCOMPARE(runtime, ownFolder(QStringLiteral("runtime")));
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                          | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFileInfo(runtime).permissions() & others, QFile::Permissions());
    }

    void singleInstanceLockStaysInside()
    {
        const QString lock = QFileInfo(SingleInstance::lockPath(Product::BackOfficeApplicationTitle)).absolutePath();
        QVERIFY2(lock == ownFolder(QStringLiteral("tmp")) || lock == ownFolder(QStringLiteral("runtime")),
                 qPrintable(lock));
    }
};

QTEST_GUILESS_MAIN(TestTestFolders)
#include "tst_testfolders.moc"
