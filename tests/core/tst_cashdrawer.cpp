/*
 * Tests opening the cash drawer by three routes: writing pulse bytes to a printer-port device
 * file, writing them to a serial port, or starting a configured command line. pointPort maps port
 * names to devices in the settings ini's ports section. The serial side is a pseudo-terminal pair
 * that is started once and shared, and the tests read its other end to see the exact bytes sent.
 * ObservedComPort records the line speed at the moment the port is released, and LaunchRecorder
 * records command lines instead of running them. ScriptedResponder collects user messages, so each
 * failure test checks whether a message was shown or only error text came back.
 */
#include "core/cashdrawer.h"
#include "core/inifile.h"
#include "core/launcher.h"
#include "core/serialport.h"
#include "core/settings.h"
#include "tests/support/ptypair.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Turns the hex text in the data rows into the raw bytes the drawer should receive.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// A failing QVERIFY only returns from this helper, so the calling test goes on and then fails on
// its own checks.
void pointPort(const QString &name, const QString &device)
{
    QVERIFY(IniFile::write(Settings::file(), QLatin1String(Settings::PortsSection), name, device));
}

// Returns "<missing>" instead of empty bytes, so a device file that was never created can't match
// an expected pulse.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Reads the line settings of the device at the moment the drawer releases the port.
class ObservedComPort : public ComPort
{
public:
    explicit ObservedComPort(const PtyPair &pty) : m_pty(pty) {}
    // Reads the device speed before the base class releases the port, and only while the port is
    // still open. The release count lets tests check that the port is released exactly once.
    void com_rest() override
    {
        if (isOpen())
            baudAtRelease = m_pty.deviceBaud();
        ++releases;
        ComPort::com_rest();
    }
    int baudAtRelease = 0;
    int releases = 0;

private:
    // Holds a reference, so the PtyPair must outlive this object. The test's m_pty member does.
    const PtyPair &m_pty;
};

struct LaunchRecorder
{
    // The handler records the program followed by its arguments as one list and ignores the third
    // parameter. It returns answer, so each test decides whether the launch succeeds.
    LaunchRecorder()
    {
        Launcher::setStartHandler([this](const QString &program, const QStringList &args, const QString &) {
            calls << QStringList{program} + args;
            return answer;
        });
    }
    // Clears the handler so that later launches do not reach a lambda that captured a destroyed
    // recorder.
    ~LaunchRecorder() { Launcher::setStartHandler({}); }
    QList<QStringList> calls;
    bool answer = true;
};

} // namespace

class TestCashDrawer : public QObject
{
    Q_OBJECT
private:
    // Shared by every serial test, so each test must read exactly the bytes it caused. Bytes left
    // over would turn up in the next test's reads.
    PtyPair m_pty;

    // Command prefixes 01 to 07 each choose a pulse, and a bare "7" selects the same bytes as 07.
    // Empty text, 00, 08, a program path, F and other text all fall back to the 04 pulse.
    static void pulses()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("01") << "01:chr(27)+'p'+chr(7)" << hex("1b7007");
        QTest::newRow("02") << "02:Chr(27)+'p'+Chr(0)+Chr(17)+Chr(8)" << hex("1b70001108");
        QTest::newRow("03") << "03:Chr(27)+'p'+Chr(0)+Chr(5)+Chr(255)" << hex("1b700005ff");
        QTest::newRow("04") << "04:Chr(27)+'p'+Chr(0)+Chr(50)+Chr(200)" << hex("1b700032c8");
        QTest::newRow("05") << "05:Chr(27)+'p'+Chr(0)+Chr(60)+Chr(255)" << hex("1b70003cff");
        QTest::newRow("06") << "06:Chr(27)+'p'+Chr(0)+Chr(60)+Chr(240)" << hex("1b70003cf0");
        QTest::newRow("07") << "07:Chr(27)+'p'+Chr(0)+Chr(100)+Chr(150)" << hex("1b70006496");
        QTest::newRow("single digit 7") << "7" << hex("1b70006496");
        QTest::newRow("empty: 04") << "" << hex("1b700032c8");
        QTest::newRow("00: 04") << "00:x" << hex("1b700032c8");
        QTest::newRow("08: 04") << "08:x" << hex("1b700032c8");
        QTest::newRow("command line: 04") << "/usr/bin/opendrawer" << hex("1b700032c8");
        QTest::newRow("unconfigured F: 04") << "F" << hex("1b700032c8");
        QTest::newRow("dots: 04") << "..x" << hex("1b700032c8");
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_pty.start(), qPrintable(m_pty.errorString()));
    }

    void printerPort_data() { pulses(); }
    void printerPort()
    {
        QFETCH(QString, command);
        QFETCH(QByteArray, bytes);
        TestHome home;
        ScriptedResponder answers;
        // A plain file stands in for the printer device. It is created first because a missing
        // device file is an error and is never created, as printerPortThatDoesNotOpen shows.
        const QString device = home.file(QStringLiteral("lp0"));
        QVERIFY(QFile(device).open(QIODevice::WriteOnly));
        pointPort(QStringLiteral("LPT1"), device);
        TDM_CS &dm = home.dm();
        dm.DrawerPort = QStringLiteral("LPT1");
        // The printer route ignores the baud value, even the unconfigured F.
        dm.DrawerBaud = QStringLiteral("F");
        dm.DrawerCommand = command;
        QVERIFY(dm.OpenCashDrawer());
        QCOMPARE(fileBytes(device), bytes);
        QVERIFY(answers.messages().isEmpty());
    }

    void serialPort_data() { pulses(); }
    void serialPort()
    {
        QFETCH(QString, command);
        QFETCH(QByteArray, bytes);
        TestHome home;
        ScriptedResponder answers;
        pointPort(QStringLiteral("COM2"), m_pty.device());
        ObservedComPort com(m_pty);
        // Goes to CashDrawer::open with a supplied ComPort, so the release can be observed.
        QVERIFY(CashDrawer::open(QStringLiteral("COM2"), QStringLiteral("9600"), command, com));
        QCOMPARE(m_pty.readPeer(bytes.size()), bytes);
        // The speed at release equals the requested one, so the port was set up before the pulse
        // went out. It is released once and left closed.
        QCOMPARE(com.baudAtRelease, 9600);
        QCOMPARE(com.releases, 1);
        QVERIFY(!com.isOpen());
        QVERIFY(answers.messages().isEmpty());
    }

    void serialBaud_data()
    {
        QTest::addColumn<QString>("baud");
        QTest::newRow("1800") << "1800";
        QTest::newRow("4800") << "4800";
        QTest::newRow("9600") << "9600";
        QTest::newRow("19200") << "19200";
    }
    void serialBaud()
    {
        QFETCH(QString, baud);
        TestHome home;
        pointPort(QStringLiteral("COM6"), m_pty.device());
        ObservedComPort com(m_pty);
        // Every supported speed gives the same three-byte pulse for command 01.
        QVERIFY(CashDrawer::open(QStringLiteral("COM6"), baud, QStringLiteral("01"), com));
        QCOMPARE(m_pty.readPeer(3), hex("1b7007"));
        QCOMPARE(com.baudAtRelease, baud.toInt());
    }

    // The settings the callers load, through the data module's own serial port.
    void drawerFromSettings()
    {
        TestHome home;
        ScriptedResponder answers;
        pointPort(QStringLiteral("COM1"), m_pty.device());
        QVERIFY(Settings::setValue(Settings::DrawerPort, QStringLiteral("COM1")));
        QVERIFY(Settings::setValue(Settings::DrawerBaud, QStringLiteral("9600")));
        QVERIFY(Settings::setValue(Settings::DrawerCommand, QStringLiteral("03:Chr(27)+'p'+Chr(0)+Chr(5)+Chr(255)")));
        TDM_CS &dm = home.dm();
        // loadDrawerSettings copies the stored port, baud and command into the data module's
        // fields, which OpenCashDrawer then uses.
        dm.loadDrawerSettings();
        QVERIFY(dm.OpenCashDrawer());
        QCOMPARE(m_pty.readPeer(5), hex("1b700005ff"));
        QVERIFY(answers.messages().isEmpty());
    }

    void unconfiguredDoesNothing_data()
    {
        QTest::addColumn<QString>("port");
        QTest::newRow("F") << "F";
        QTest::newRow("empty") << "";
    }
    void unconfiguredDoesNothing()
    {
        QFETCH(QString, port);
        TestHome home;
        ScriptedResponder answers;
        LaunchRecorder launches;
        TDM_CS &dm = home.dm();
        dm.loadDrawerSettings(); // no keys: "F" everywhere
        QCOMPARE(dm.DrawerCommand, QStringLiteral("F"));
        dm.DrawerPort = port;
        // A port of F or an empty port counts as success: nothing is written, nothing is launched
        // and no message is shown.
        QVERIFY(dm.OpenCashDrawer());
        QVERIFY(launches.calls.isEmpty());
        QVERIFY(answers.messages().isEmpty());
    }

    void commandLine_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("expected");
        // The 指令 port and other port text such as USB both run the command. The command splits at
        // blanks, double quotes keep "a b" as one argument, and a bare program name is looked up
        // on the path.
        QTest::newRow("program and argument") << "指令" << "/bin/echo open" << QStringList{"/bin/echo", "open"};
        QTest::newRow("quoted argument") << "指令" << "/bin/echo \"a b\"" << QStringList{"/bin/echo", "a b"};
        QTest::newRow("other port text") << "USB" << "/bin/true" << QStringList{"/bin/true"};
        QTest::newRow("program found on the path") << "指令" << "sh -c x" << QStringList{"/usr/bin/sh", "-c", "x"};
    }
    void commandLine()
    {
        QFETCH(QString, port);
        QFETCH(QString, command);
        QFETCH(QStringList, expected);
        TestHome home;
        LaunchRecorder launches;
        ComPort com;
        QVERIFY(CashDrawer::open(port, QStringLiteral("9600"), command, com));
        QCOMPARE(launches.calls.size(), 1);
        QStringList got = launches.calls.first();
        // sh may live in /bin or /usr/bin
        if (got.first() == QLatin1String("/bin/sh"))
            got.first() = QStringLiteral("/usr/bin/sh");
        QCOMPARE(got, expected);
    }

    void commandLineWithBlanksInPath()
    {
        TestHome home;
        LaunchRecorder launches;
        // The path of an existing file with a blank in it is passed whole as the program, with no
        // arguments. An empty baud is accepted on this route.
        const QString program = home.file(QStringLiteral("open drawer.sh"));
        QFile f(program);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        ComPort com;
        QVERIFY(CashDrawer::open(QStringLiteral("指令"), QString(), program, com));
        QCOMPARE(launches.calls, QList<QStringList>{QStringList{program}});
    }

    void commandLineThatDoesNotRunIsNotShown()
    {
        TestHome home;
        ScriptedResponder answers;
        LaunchRecorder launches;
        // A launch that fails makes open return false with the program named in the error, and
        // still shows no message.
        launches.answer = false;
        ComPort com;
        QString error;
        QVERIFY(!CashDrawer::open(QStringLiteral("指令"), QString(), QStringLiteral("/no/such/program"), com, &error));
        QVERIFY(error.contains(QStringLiteral("/no/such/program")));
        QVERIFY(answers.messages().isEmpty());
    }

    void printerPortThatDoesNotOpen_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("device"); // [ports] value, relative to the program folder
        QTest::addColumn<QString>("shown");
        QTest::newRow("missing device") << "LPT2" << "nodir/lp1" << "nodir/lp1";
        QTest::newRow("missing file") << "LPT1" << "lp0" << "lp0";
        // With no ports entry, the message names the port instead of a device.
        QTest::newRow("name without device") << "LPT9" << "" << "端口“LPT9”没有对应的设备";
    }
    void printerPortThatDoesNotOpen()
    {
        QFETCH(QString, port);
        QFETCH(QString, device);
        QFETCH(QString, shown);
        TestHome home;
        ScriptedResponder answers;
        if (!device.isEmpty())
            pointPort(port, home.file(device));
        TDM_CS &dm = home.dm();
        dm.DrawerPort = port;
        dm.DrawerCommand = QStringLiteral("01");
        // A printer port that fails shows exactly one critical message, which contains the device
        // path or the missing-mapping text.
        QVERIFY(!dm.OpenCashDrawer());
        QCOMPARE(answers.messages().size(), 1);
        QCOMPARE(answers.messages().first().icon, Messages::Icon::Critical);
        QVERIFY2(answers.lastText().contains(shown), qPrintable(answers.lastText()));
        if (!device.isEmpty())
            QVERIFY(!QFile::exists(home.file(device))); // never a new plain file
    }

    void serialSettingsThatAreNotNumbers_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("baud");
        QTest::addColumn<QString>("shown");
        // The baud must be a number and the port name must carry one. Each bad value gives exactly
        // one message naming it, and the port stays closed.
        QTest::newRow("baud F") << "COM2" << "F" << "“F”不是有效的波特率！";
        QTest::newRow("baud empty") << "COM2" << "" << "“”不是有效的波特率！";
        QTest::newRow("port without number") << "COMX" << "9600" << "“COMX”不是有效的串口！";
    }
    void serialSettingsThatAreNotNumbers()
    {
        QFETCH(QString, port);
        QFETCH(QString, baud);
        QFETCH(QString, shown);
        TestHome home;
        ScriptedResponder answers;
        pointPort(QStringLiteral("COM2"), m_pty.device());
        pointPort(QStringLiteral("COMX"), m_pty.device());
        ComPort com;
        QVERIFY(!CashDrawer::open(port, baud, QStringLiteral("01"), com));
        QCOMPARE(answers.texts(), QStringList{shown});
        QVERIFY(!com.isOpen());
        // Nothing went out: the next pulse is the first thing the drawer sees.
        QVERIFY(CashDrawer::open(QStringLiteral("COM2"), QStringLiteral("9600"), QStringLiteral("02"), com));
        QCOMPARE(m_pty.readPeer(5), hex("1b70001108"));
    }

    void serialPortThatDoesNotOpen()
    {
        TestHome home;
        ScriptedResponder answers;
        // The mapped device does not exist. A serial port that fails returns error text with the
        // path but shows no message, unlike the printer route, and the path is not created.
        pointPort(QStringLiteral("COM3"), home.file(QStringLiteral("ttyNone")));
        ComPort com;
        QString error;
        QVERIFY(!CashDrawer::open(QStringLiteral("COM3"), QStringLiteral("9600"), QStringLiteral("01"), com, &error));
        QVERIFY2(error.contains(home.file(QStringLiteral("ttyNone"))), qPrintable(error));
        QVERIFY(answers.messages().isEmpty());
        QVERIFY(!QFile::exists(home.file(QStringLiteral("ttyNone"))));
    }
};

// Runs without a GUI application object; these tests need only the core event loop.
QTEST_GUILESS_MAIN(TestCashDrawer)
#include "tst_cashdrawer.moc"
