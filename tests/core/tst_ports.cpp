/*
 * Tests Ports, which turns a port name such as LPT1 or COM1 into the device paths to try, and
 * which writes raw bytes to a printer port. Each devices row writes its own settings file text and
 * checks the candidate list: guesses made from the port number, unless the ports section gives a
 * non-empty path for that exact name.
 */
#include "core/inifile.h"
#include "core/ports.h"
#include "core/settings.h"
#include "tests/support/testenv.h"

#include <QFile>
#include <QTest>

class TestPorts : public QObject
{
    Q_OBJECT
private slots:
    void devices_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("settings"); // Default.ini text
        QTest::addColumn<QStringList>("expected");
        // LPT and COM numbers count from one while device numbers count from zero, so LPT3 gives
        // lp2 and COM6 gives ttyS5.
        QTest::newRow("LPT1") << "LPT1" << "" << QStringList{"/dev/usb/lp0", "/dev/lp0"};
        QTest::newRow("LPT3") << "LPT3" << "" << QStringList{"/dev/usb/lp2", "/dev/lp2"};
        QTest::newRow("LPT4 unknown") << "LPT4" << "" << QStringList{};
        QTest::newRow("COM1") << "COM1" << "" << QStringList{"/dev/ttyS0", "/dev/ttyUSB0"};
        QTest::newRow("COM6") << "COM6" << "" << QStringList{"/dev/ttyS5", "/dev/ttyUSB5"};
        QTest::newRow("lower case") << "com2" << "" << QStringList{"/dev/ttyS1", "/dev/ttyUSB1"};
        QTest::newRow("COM0 unknown") << "COM0" << "" << QStringList{};
        QTest::newRow("other text") << "指令" << "" << QStringList{};
        // The section and the key both match in any case: Ports and lpt1 still apply to LPT1.
        QTest::newRow("override") << "LPT1" << "[Ports]\nlpt1=/dev/usb/lp3\n" << QStringList{"/dev/usb/lp3"};
        QTest::newRow("override of another name") << "LPT1" << "[ports]\nLPT2=/dev/usb/lp3\n"
                                                  << QStringList{"/dev/usb/lp0", "/dev/lp0"};
        // An empty path is ignored and the numbered guesses apply.
        QTest::newRow("empty override") << "COM2" << "[ports]\nCOM2=\n" << QStringList{"/dev/ttyS1", "/dev/ttyUSB1"};
        // A name with no number resolves only through the ports section.
        QTest::newRow("any name") << "BON" << "[ports]\nBON=/dev/usb/lp1\n" << QStringList{"/dev/usb/lp1"};
    }
    void devices()
    {
        QFETCH(QString, name);
        QFETCH(QString, settings);
        QFETCH(QStringList, expected);
        TestHome home;
        QFile ini(Settings::file());
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(settings.toUtf8());
        ini.close();
        QCOMPARE(Ports::candidates(name), expected);
    }

    void printerPortWritesTheBytes()
    {
        TestHome home;
        const QString device = home.file(QStringLiteral("lp"));
        QFile f(device);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
        f.close();
        QVERIFY(IniFile::write(Settings::file(), QLatin1String(Settings::PortsSection), QStringLiteral("LPT2"), device));
        QString error;
        // The length of ten is given so that the trailing zero byte is kept instead of ending the
        // string.
        const QByteArray bytes("\x1B\x40\x1C\x26" "abc\r\n\x00", 10);
        QVERIFY2(Ports::writePrinterPort(QStringLiteral("LPT2"), bytes, &error), qPrintable(error));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file held old beforehand, so reading back exactly these bytes shows that the write
        // replaced its contents.
        QCOMPARE(f.readAll(), bytes);
    }
};

QTEST_GUILESS_MAIN(TestPorts)
#include "tst_ports.moc"
