/*
 * Checks ComPort against a pseudo-terminal pair that initTestCase starts once for the whole case.
 * Each test gets a fresh program folder from TestHome and maps a COM number to a device under the
 * [ports] settings section. com_init then opens that device at a rate the pair reads back,
 * com_send bytes arrive at the peer in order, and com_rest releases the port. The failure rows
 * check com_init's error text. The last test runs this binary again to see that the pair's socat
 * dies when a test aborts.
 */
#include "core/inifile.h"
#include "core/serialport.h"
#include "core/settings.h"
#include "tests/support/ptypair.h"
#include "tests/support/testenv.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

class TestSerialPort : public QObject
{
    Q_OBJECT
private:
    // Shared by every test; started in initTestCase, so each test only maps a port to its device.
    PtyPair m_pty;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_pty.start(), qPrintable(m_pty.errorString()));
    }

    void openSendRelease()
    {
        TestHome home;
        QVERIFY(IniFile::write(Settings::file(), QLatin1String(Settings::PortsSection), QStringLiteral("COM1"), m_pty.device()));
        ComPort com;
        QVERIFY2(com.com_init(1, 2400), qPrintable(com.errorString()));
        QVERIFY(com.isOpen());
        QCOMPARE(com.device(), m_pty.device());
        // deviceBaud reads the rate back from the terminal, so 2400 here shows com_init set it on
        // the device.
        QCOMPARE(m_pty.deviceBaud(), 2400);
        const QByteArray message = QByteArray::fromHex("1b5141") + "12.50\r";
        QVERIFY(com.com_send(message));
        QVERIFY(com.com_send("x"));
        // Reading exactly the message plus one byte shows that both sends arrived in order with
        // nothing added between them.
        QCOMPARE(m_pty.readPeer(message.size() + 1), message + "x");
        com.com_rest();
        QVERIFY(!com.isOpen());
        // Once released, sending fails instead of opening the port again.
        QVERIFY(!com.com_send("y"));

        // Released: the port opens again, at another rate.
        QVERIFY2(com.com_init(1, 9600), qPrintable(com.errorString()));
        QCOMPARE(m_pty.deviceBaud(), 9600);
        com.com_rest();
    }

    void portThatDoesNotOpen_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("device"); // [ports] COM<port>, under the program folder
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing device") << 4 << "ttyNone" << "ttyNone";
        QTest::newRow("not a terminal") << 4 << "plain.txt" << "plain.txt";
        // Port 0 gets no settings entry because its device is empty, so the error names COM0
        // itself.
        QTest::newRow("port 0") << 0 << "" << "端口“COM0”没有对应的设备";
    }
    void portThatDoesNotOpen()
    {
        QFETCH(int, port);
        QFETCH(QString, device);
        QFETCH(QString, reason);
        TestHome home;
        // An empty device leaves [ports] without a COM entry for this row.
        if (!device.isEmpty())
            QVERIFY(IniFile::write(Settings::file(), QLatin1String(Settings::PortsSection),
                                   QStringLiteral("COM%1").arg(port), home.file(device)));
        // Made after the settings are written and before com_init, so "not a terminal" finds an
        // existing regular file.
        QFile plain(home.file(QStringLiteral("plain.txt")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        ComPort com;
        QVERIFY(!com.com_init(port, 9600));
        QVERIFY(!com.isOpen());
        QVERIFY2(com.errorString().contains(reason), qPrintable(com.errorString()));
        // A failed open must not create the device file it looked for.
        QVERIFY(!QFile::exists(home.file(QStringLiteral("ttyNone"))));
    }

    // A test that aborts takes its socat along: left running, socat would hold ctest's output
    // open. This program runs itself, aborting once its pair is up.
    void socatEndsWithAnAbortedTest()
    {
        // Child branch: only the copy started below has the variable set, and it writes socat's
        // pid before aborting.
        if (const QByteArray file = qgetenv("TALVORO_PTY_PID_FILE"); !file.isEmpty()) {
            PtyPair pair;
            QVERIFY2(pair.start(), qPrintable(pair.errorString()));
            QFile out(QString::fromLocal8Bit(file));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(QByteArray::number(pair.processId()));
            out.close();
            // abort runs no destructors, so the pair's own teardown never gets a chance to stop
            // socat.
            std::abort();
        }
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("socat.pid"));
        QProcess self;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TALVORO_PTY_PID_FILE"), file);
        self.setProcessEnvironment(env);
        // The test function's name as the argument makes the child run only this test.
        self.start(QCoreApplication::applicationFilePath(), {QStringLiteral("socatEndsWithAnAbortedTest")});
        QVERIFY(self.waitForFinished(30000));
        // abort ends the child with a signal, which QProcess reports as a crash.
        QCOMPARE(self.exitStatus(), QProcess::CrashExit);
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const qint64 socat = in.readAll().toLongLong();
        QVERIFY(socat > 0);
        // Gone, or a zombie waiting for whoever adopted it.
        const auto running = [socat] {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(socat));
            if (!stat.open(QIODevice::ReadOnly))
                return false;
            const QByteArray text = stat.readAll();
            const qsizetype close = text.lastIndexOf(')');
            // The state letter follows ") " after the command name in /proc/<pid>/stat; the last
            // ')' is searched because the name itself may hold one. No stat file means the process
            // is gone.
            return close < 0 || text.mid(close + 2, 1) != "Z";
        };
        // Polled for up to 5 s, since socat ends only after it notices its parent is gone.
        QTRY_VERIFY_WITH_TIMEOUT(!running(), 5000);
    }
};

QTEST_GUILESS_MAIN(TestSerialPort)
#include "tst_serialport.moc"
