/*
 * Tests PoleDisplay, which writes amounts to a display on a serial port, by mapping the port name
 * COM2 to a pseudo-terminal and reading back exactly what reached the other end. Each test writes
 * the port mapping to the settings file, sets the model and port on the home's data module, and
 * then calls open, show with a message kind and an amount, and close. The expected bytes are fixed
 * sequences wrapped around the amount, which is printed with two decimals. The baud rate the
 * device ends at depends on the model. Further cases cover settings that show nothing and ports
 * that fail to open.
 */
#include "core/inifile.h"
#include "core/poledisplay.h"
#include "core/serialport.h"
#include "core/settings.h"
#include "tests/support/ptypair.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"

#include <QTest>

namespace {

// Turns hex text into raw bytes, so the fixed sequences can be written compactly next to the
// amount text.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Maps a port name to a device path in the ports section. A failed QVERIFY here returns only from
// this helper; it records the failure, but the calling test carries on.
void pointPort(const QString &name, const QString &device)
{
    QVERIFY(IniFile::write(Settings::file(), QLatin1String(Settings::PortsSection), name, device));
}

// The display as the login configured it, its port on the pseudo-terminal.
void configure(TestHome &home, const PtyPair &pty, const QString &model)
{
    pointPort(QStringLiteral("COM2"), pty.device());
    home.dm().PoleDisplayModel = model;
    home.dm().PoleDisplayPort = QStringLiteral("COM2");
}

} // namespace

class TestPoleDisplay : public QObject
{
    Q_OBJECT
private:
    // Started once in initTestCase and shared by every test, so each test reads back all it sent;
    // otherwise a later readPeer would see the leftover bytes.
    PtyPair m_pty;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_pty.start(), qPrintable(m_pty.errorString()));
    }

    void messages_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("baud");
        const QString diy = PoleDisplay::DiyPdLed8;
        const QString lanpos = PoleDisplay::LanposIc851;
        // Kinds 2, 3 and 4 give the same bytes as Due, CashReceived and Change in the other tests.
        // For DIY, only the last byte of the frame changes with the kind.
        QTest::newRow("diy due") << diy << 2 << 12.5 << hex("1b5141") + "12.50" + hex("0d1b7332") << 2400;
        QTest::newRow("diy cash") << diy << 3 << 50.0 << hex("1b5141") + "50.00" + hex("0d1b7333") << 2400;
        QTest::newRow("diy change") << diy << 4 << 14.5 << hex("1b5141") + "14.50" + hex("0d1b7334") << 2400;
        // Zero and negative amounts keep two decimals, and a negative amount keeps its minus sign.
        QTest::newRow("diy zero") << diy << 2 << 0.0 << hex("1b5141") + "0.00" + hex("0d1b7332") << 2400;
        QTest::newRow("diy short payment") << diy << 4 << -5.5 << hex("1b5141") + "-5.50" + hex("0d1b7334") << 2400;
        // For LANPOS, due and change carry a longer lead-in than cash, and no trailing bytes
        // follow the amount.
        QTest::newRow("lanpos due") << lanpos << 2 << 12.5
                                    << hex("1b0c1b7302011b0c1b7305001b5141") + "12.50" + hex("0d") << 9600;
        QTest::newRow("lanpos cash") << lanpos << 3 << 50.0 << hex("1b5141") + "50.00" + hex("0d") << 9600;
        QTest::newRow("lanpos change") << lanpos << 4 << 14.5
                                       << hex("1b0c1b7305011b0c1b7302001b5141") + "14.50" + hex("0d") << 9600;
        // 1234567.891 is rounded to two decimals, giving 1234567.89, and no width limit cuts it.
        QTest::newRow("lanpos large") << lanpos << 2 << 1234567.891
                                      << hex("1b0c1b7302011b0c1b7305001b5141") + "1234567.89" + hex("0d") << 9600;
    }
    // As the payment dialog drives it: opened when shown, then one message.
    void messages()
    {
        QFETCH(QString, model);
        QFETCH(int, kind);
        QFETCH(double, amount);
        QFETCH(QByteArray, bytes);
        QFETCH(int, baud);
        TestHome home;
        configure(home, m_pty, model);
        PoleDisplay display(home.dm());
        QString error;
        QVERIFY2(display.open(&error), qPrintable(error));
        // open leaves the device at 2400 baud for both models; a model's own rate shows only once
        // a message has gone out, as the baud column checked below shows.
        QCOMPARE(m_pty.deviceBaud(), 2400);
        QVERIFY2(display.show(kind, amount, &error), qPrintable(error));
        QCOMPARE(m_pty.readPeer(bytes.size()), bytes);
        QCOMPARE(m_pty.deviceBaud(), baud);
        display.close();
        QVERIFY(!display.isOpen());
    }

    // Each LANPOS message opens the display's port again while the display still holds it;
    // the drawer's port, held on its own, stays open throughout.
    void lanposOpensItsPortAgain()
    {
        // The drawer gets a pseudo-terminal of its own, so its bytes cannot mix with the
        // display's.
        PtyPair drawerLine;
        QVERIFY2(drawerLine.start(), qPrintable(drawerLine.errorString()));
        TestHome home;
        configure(home, m_pty, PoleDisplay::LanposIc851);
        pointPort(QStringLiteral("COM1"), drawerLine.device());
        ComPort drawer;
        // Port 1 resolves through the COM1 mapping just written to the drawer's pseudo-terminal,
        // and it stays open for the whole test.
        QVERIFY2(drawer.com_init(1, 9600), qPrintable(drawer.errorString()));

        PoleDisplay display(home.dm());
        QVERIFY(display.open());
        const QByteArray due = hex("1b0c1b7302011b0c1b7305001b5141") + "35.50" + hex("0d");
        const QByteArray cash = hex("1b5141") + "50.00" + hex("0d");
        const QByteArray change = hex("1b0c1b7305011b0c1b7302001b5141") + "14.50" + hex("0d");
        QString error;
        QVERIFY2(display.show(PoleDisplay::Due, 35.5, &error), qPrintable(error));
        QVERIFY2(display.show(PoleDisplay::CashReceived, 50, &error), qPrintable(error));
        QVERIFY2(display.show(PoleDisplay::Change, 14.5, &error), qPrintable(error));
        // All three messages are read in one call and in order, which shows that nothing was lost
        // while the port was opened again between them.
        QCOMPARE(m_pty.readPeer(due.size() + cash.size() + change.size()), due + cash + change);

        QVERIFY(drawer.isOpen());
        // The drawer's port still carries bytes after the display reopened its own port three
        // times.
        QVERIFY(drawer.com_send(hex("1b7007")));
        QCOMPARE(drawerLine.readPeer(3), hex("1b7007"));

        // Closed: another program may take the port.
        display.close();
        ComPort other;
        // A second object can open COM2 only because close released it.
        QVERIFY2(other.com_init(2, 2400), qPrintable(other.errorString()));
    }

    void nothingToShow_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("port");
        // A no-display model name, an empty model, and a model with no port each make open and
        // show succeed without sending anything.
        QTest::newRow("no display") << "无顾显" << "COM2";
        QTest::newRow("no model") << "" << "COM2";
        QTest::newRow("no port") << PoleDisplay::DiyPdLed8 << "";
        QTest::newRow("lanpos without port") << PoleDisplay::LanposIc851 << "";
    }
    void nothingToShow()
    {
        QFETCH(QString, model);
        QFETCH(QString, port);
        TestHome home;
        pointPort(QStringLiteral("COM2"), m_pty.device());
        home.dm().PoleDisplayModel = model;
        home.dm().PoleDisplayPort = port;
        PoleDisplay display(home.dm());
        QVERIFY(display.open());
        QVERIFY(display.show(PoleDisplay::Due, 12.5));
        display.close();
        // Nothing went out: the next message is the first thing the display sees.
        home.dm().PoleDisplayModel = PoleDisplay::DiyPdLed8;
        home.dm().PoleDisplayPort = QStringLiteral("COM2");
        QVERIFY(display.open());
        QVERIFY(display.show(PoleDisplay::Change, 1));
        const QByteArray expected = hex("1b5141") + "1.00" + hex("0d1b7334");
        QCOMPARE(m_pty.readPeer(expected.size()), expected);
        display.close();
    }

    // A port that does not open: the caller's message for it, nothing sent, no box from here.
    void portThatDoesNotOpen_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("reason");
        QTest::newRow("diy, missing device") << PoleDisplay::DiyPdLed8 << "COM2" << "ttyNone";
        QTest::newRow("lanpos, missing device") << PoleDisplay::LanposIc851 << "COM2" << "ttyNone";
        // A port name without a number fails with the quoted message rather than a device error.
        QTest::newRow("port without number") << PoleDisplay::DiyPdLed8 << "COMX" << "“COMX”不是有效的串口！";
    }
    void portThatDoesNotOpen()
    {
        QFETCH(QString, model);
        QFETCH(QString, port);
        QFETCH(QString, reason);
        TestHome home;
        // Collects any message boxes raised, and the last check requires that there were none.
        ScriptedResponder answers;
        // The mapping points at a file that is never created, so the device cannot be opened.
        pointPort(QStringLiteral("COM2"), home.file(QStringLiteral("ttyNone")));
        home.dm().PoleDisplayModel = model;
        home.dm().PoleDisplayPort = port;
        PoleDisplay display(home.dm());
        QString error;
        QVERIFY(!display.open(&error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        // After a failed open, show fails as well and the display stays closed.
        QVERIFY(!display.show(PoleDisplay::Due, 12.5, &error));
        QVERIFY(!display.isOpen());
        QVERIFY(answers.messages().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPoleDisplay)
#include "tst_poledisplay.moc"
