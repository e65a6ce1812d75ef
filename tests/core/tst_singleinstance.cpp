#include "core/singleinstance.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString Title = QStringLiteral("超市管理系统");
}

class TestSingleInstance : public QObject
{
    Q_OBJECT
private:
    QByteArray m_runtimeDir;

private slots:
    void initTestCase() { m_runtimeDir = qgetenv("XDG_RUNTIME_DIR"); }
    void cleanup() { qputenv("XDG_RUNTIME_DIR", m_runtimeDir); }

    // Each user's runtime folder holds that user's lock: a second copy of the same user is
    // refused, another user runs a copy of their own.
    void oneCopyPerUser()
    {
        QTemporaryDir alice;
        QTemporaryDir bob;
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(alice.path()));
        QVERIFY(SingleInstance::lockPath(Title).startsWith(alice.path() + QLatin1Char('/')));
        SingleInstance first(Title);
        QVERIFY(first.acquire());
        SingleInstance second(Title);
        QVERIFY(!second.acquire());

        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(bob.path()));
        SingleInstance otherUser(Title);
        QVERIFY(otherUser.acquire());
    }

    // A runtime folder that cannot be used still keeps one copy per user.
    void unusableRuntimeFolder()
    {
        QTemporaryDir dir;
        const QString notAFolder = dir.filePath(QStringLiteral("file"));
        QFile f(notAFolder);
        QVERIFY(f.open(QIODevice::WriteOnly));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(notAFolder));
        const QRegularExpression complaint(QStringLiteral("runtime directory .* is not a directory"));
        QTest::ignoreMessage(QtWarningMsg, complaint);
        QTest::ignoreMessage(QtWarningMsg, complaint);
        SingleInstance first(Title);
        QVERIFY(first.acquire());
        SingleInstance second(Title);
        QVERIFY(!second.acquire());
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
