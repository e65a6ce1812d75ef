/*
 * Tests RawReceipt, which fills a receipt template's placeholders from a document's header and
 * sales lines and writes the result as raw bytes to printer port LPT1, here a plain file. The
 * template loads from PrintFormat/xpjlt.piv in the test home and has title, data and footer
 * sections. render builds the bytes, print also writes them to the port, and convertLine fills a
 * single line. The checks cover exact output, widths counted in bytes with Chinese text taking
 * two, number formats, limits on widths, counts and file size, and errors that leave the printer
 * file empty.
 */
#include "core/clock.h"
#include "core/gbk.h"
#include "core/inifile.h"
#include "core/rawreceipt.h"
#include "core/settings.h"
#include "tests/support/boundedrun.h"
#include "tests/support/testenv.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QTest>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Reports false on a short write as well as on a failed open.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Returns a marker rather than empty bytes for a missing file, so an absent device can never match
// the empty output expected after a refusal.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A printer port that is a plain file of the test's program folder.
QString pointPrinterPort(const TestHome &home)
{
    const QString device = home.file(QStringLiteral("lp0"));
    // The device is created empty first, so after a refused print it exists and compares equal to
    // empty bytes.
    if (!writeFile(device, QByteArray()))
        return QString();
    IniFile::write(Settings::file(), QLatin1String(Settings::PortsSection), QStringLiteral("LPT1"), device);
    return device;
}

// Covers widths and no widths, blanks inside brackets, the clock through now, the user code
// through czybm, line fields used in the title and in the footer, and upper-case names QK and JF.
const QString SmallTemplate = QStringLiteral(
    "[Title]\n"
    "Count=2\n"
    "T0=单号[id] [ now ]\n"
    "T1=[czybm]|[khmc,8]|[spmc]\n"
    "[Data]\n"
    "Count=2\n"
    "D0=[spmc,6]|[spbm]\n"
    "D1=[sl,4][dj,6][je,7]\n"
    "[Footer]\n"
    "Count=1\n"
    "F0=合计[zje,7][ss,7][QK,5] [JF] [spbm]\n");

// currentLine 1 picks Milk for line fields in the title, while the footer's spbm gives 6901 from
// the first line, as the expected bytes show.
ReceiptDocument smallDocument()
{
    ReceiptDocument d;
    d.header = {{"ID", "XS01"}, {"KHBM", "001"}, {"KHMC", "张三丰"}, {"ZJE", 13.0},
                {"SS", 20.0},   {"QK", 0.0},     {"JF", 13.0}};
    d.lines = {{{"SPBM", "6901"}, {"SPMC", "可口可乐"}, {"SL", 2.0}, {"DJ", 3.5}, {"JE", 7.0}},
               {{"SPBM", "02"}, {"SPMC", "Milk"}, {"SL", 0.5}, {"DJ", 12.0}, {"JE", 6.0}}};
    d.currentLine = 1;
    d.userCode = QStringLiteral("853");
    return d;
}

} // namespace

class TestRawReceipt : public QObject
{
    Q_OBJECT
private slots:
    // The template as the shop may save it: UTF-8 or the older GBK.
    void printsTheExactBytes_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("utf-8 template") << SmallTemplate.toUtf8();
        QTest::newRow("gbk template") << Gbk::encode(SmallTemplate);
    }
    void printsTheExactBytes()
    {
        QFETCH(QByteArray, file);
        TestHome home;
        // Fixing the clock makes [ now ] print the set time, which is 2024/3/5 9:05:07.
        Clock::set(QDateTime(QDate(2024, 3, 5), QTime(9, 5, 7)));
        QVERIFY(writeFile(home.file(QStringLiteral("PrintFormat/xpjlt.piv")), file));
        const QString device = pointPrinterPort(home);
        QVERIFY(!device.isEmpty());

        QString error;
        QVERIFY2(RawReceipt::print(ReceiptTemplate::load(), smallDocument(), &error), qPrintable(error));

        // Every line ends in CR LF, and the whole output sits between a fixed two-byte lead and
        // tail. Whole quantities print with no decimals, as "   2", while money prints with two,
        // as "  3.50".
        const QByteArray expected = hex("1c26")
            // title: the grid's current line (Milk)
            + hex("b5a5bac5") + "XS01 2024/3/5 9:05:07\r\n"
            + "853|" + hex("d5c5c8fdb7e1") + "  |Milk\r\n"
            // two lines per sales line, in order; 可口可乐 is cut to its first six bytes
            + hex("bfc9bfdabfc9") + "|6901\r\n"
            + "   2  3.50   7.00\r\n"
            + "Milk  |02\r\n"
            + " 0.5 12.00   6.00\r\n"
            // footer: the first line (6901)
            + hex("bacfbcc6") + "  13.00  20.00 0.00 13 6901\r\n"
            + hex("1c2e");
        QCOMPARE(fileBytes(device), expected);
    }

    void placeholders_data()
    {
        QTest::addColumn<QString>("templateLine");
        QTest::addColumn<QVariantMap>("header");
        QTest::addColumn<QVariantMap>("line");
        QTest::addColumn<QString>("expected");
        const QVariantMap none;
        QTest::newRow("amount padded") << "[je,10]" << none << QVariantMap{{"JE", 12.5}} << "     12.50";
        QTest::newRow("latin name cut") << "[spmc,6]|" << none << QVariantMap{{"SPMC", "ABCDEFGH"}} << "ABCDEF|";
        QTest::newRow("chinese name fills") << "[spmc,6]|" << none << QVariantMap{{"SPMC", "可口乐"}} << "可口乐|";
        QTest::newRow("short name padded") << "[spmc,6]|" << none << QVariantMap{{"SPMC", "AB"}} << "AB    |";
        // Width 5 cannot hold three Chinese characters of two bytes each, so two characters (four
        // bytes) print and one space pads the field.
        QTest::newRow("cut never splits a character") << "[spmc,5]|" << none << QVariantMap{{"SPMC", "可口可乐"}} << "可口 |";
        QTest::newRow("quantity padded") << "[sl,4]" << none << QVariantMap{{"SL", 1.0}} << "   1";
        QTest::newRow("quantity plain number") << "[sl]" << none << QVariantMap{{"SL", 2.25}} << "2.25";
        QTest::newRow("blanks inside") << "[ khbm ]" << QVariantMap{{"KHBM", "001"}} << none << "001";
        // An unknown name prints as the name itself, while known names with no value print as
        // empty, 0 or 0.00.
        QTest::newRow("other name") << "[xyz,3]" << none << none << "xyz";
        // A bracket that is never closed is copied as plain text.
        QTest::newRow("no closing bracket") << "合计[zje" << QVariantMap{{"ZJE", 5.0}} << none << "合计[zje";
        // A value that contains brackets is printed as it is and is not expanded again.
        QTest::newRow("bracket in a value is printed") << "[spmc][bz]" << none
                                                      << QVariantMap{{"SPMC", "[bz]"}, {"BZ", "x"}} << "[bz]x";
        QTest::newRow("missing values") << "[khmc]|[sl]|[QK]" << none << none << "|0|0.00";
        // Numbers wider than their field overflow it; only the zero before the point may go.
        QTest::newRow("amount overflows") << "[je,6]" << none << QVariantMap{{"JE", 1234.5}} << "1234.50";
        QTest::newRow("amount fits exactly") << "[je,7]" << none << QVariantMap{{"JE", 1234.5}} << "1234.50";
        QTest::newRow("total overflows") << "[zje,3]|" << QVariantMap{{"ZJE", 35.5}} << none << "35.50|";
        QTest::newRow("minus sign kept") << "[ss,5]" << QVariantMap{{"SS", -12.5}} << none << "-12.50";
        QTest::newRow("price overflows") << "[dj,2]" << none << QVariantMap{{"DJ", 3.5}} << "3.50";
        QTest::newRow("quantity drops its zero") << "[sl,4]" << none << QVariantMap{{"SL", 0.231}} << ".231";
        QTest::newRow("quantity overflows") << "[sl,3]" << none << QVariantMap{{"SL", 0.231}} << ".231";
        QTest::newRow("whole quantity overflows") << "[sl,2]" << none << QVariantMap{{"SL", 1234.0}} << "1234";
        // -0.5 prints as -.50, four characters in a width of four.
        QTest::newRow("unpaid below one") << "[QK,4]" << QVariantMap{{"QK", -0.5}} << none << "-.50";
        // Points print with no decimals and are padded on the right, unlike amounts, which are
        // padded on the left.
        QTest::newRow("points left") << "[JF,5]|" << QVariantMap{{"JF", 150.0}} << none << "150  |";
        QTest::newRow("points overflow") << "[JF,2]|" << QVariantMap{{"JF", 150.0}} << none << "150|";
    }
    void placeholders()
    {
        QFETCH(QString, templateLine);
        QFETCH(QVariantMap, header);
        QFETCH(QVariantMap, line);
        QFETCH(QString, expected);
        ReceiptDocument document;
        document.header = header;
        QString out;
        QString error;
        QVERIFY2(RawReceipt::convertLine(templateLine, document, line, &out, &error), qPrintable(error));
        QCOMPARE(out, expected);
    }

    // A width that is not a number makes print fail with the text quoted, and nothing is written
    // to the port.
    void widthThatIsNotANumberPrintsNothing()
    {
        TestHome home;
        const QString device = pointPrinterPort(home);
        ReceiptTemplate layout;
        layout.title = QStringList{QStringLiteral("[id]")};
        layout.footer = QStringList{QStringLiteral("[zje,x]")};
        QString error;
        QVERIFY(!RawReceipt::print(layout, smallDocument(), &error));
        QVERIFY2(error.contains(QStringLiteral("“x”")), qPrintable(error));
        QCOMPARE(fileBytes(device), QByteArray());
    }

    // A template made to grow the program without end is refused at 打印, naming the file and
    // the limit, and nothing reaches the printer; the refusal takes no memory to speak of.
    void hostileTemplatesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("errorHas"); // besides the file's path
        // Widths run from 0 to 255, so 256, a negative width and the largest int are all refused.
        QTest::newRow("width of a whole int") << QByteArray("[Title]\nCount=1\nT0=[spmc,2147483647]\n")
                                              << QStringList{"“2147483647”", "0 到 255"};
        QTest::newRow("width one past") << QByteArray("[Data]\nCount=1\nD0=[je,256]\n") << QStringList{"“256”", "0 到 255"};
        QTest::newRow("negative width") << QByteArray("[Footer]\nCount=1\nF0=[zje,-3]\n") << QStringList{"“-3”"};
        // A section count is refused above 100 lines, even when it still fits in an int.
        QTest::newRow("count of a whole int") << QByteArray("[Data]\nCount=2147483647\nD0=[spmc]\n")
                                              << QStringList{"[Data]", "Count=2147483647", "100 行"};
        QTest::newRow("count past an int") << QByteArray("[Title]\nCount=99999999999\n")
                                           << QStringList{"[Title]", "Count=99999999999"};
        QTest::newRow("count one past") << QByteArray("[Footer]\nCount=101\n") << QStringList{"Count=101"};
        // Made here: kept small in the repository.
        QTest::newRow("file past its limit") << QByteArray("[Title]\nCount=1\nT0=x\n;" + QByteArray(IniFile::MaxFileBytes, 'x'))
                                             << QStringList{"1024 KB"};
    }
    void hostileTemplatesAreRefused()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, errorHas);
        TestHome home;
        const QString path = home.file(QStringLiteral("PrintFormat/xpjlt.piv"));
        QVERIFY(writeFile(path, file));
        const QString device = pointPrinterPort(home);
        QVERIFY(!device.isEmpty());
        QString how;
        // The check passes only when print fails with an error that names the template path and
        // every expected part. Any other outcome logs the error and counts as a failure.
        const bool refused = runBounded(qint64(256) << 20, 60, [&] {
            QString error;
            if (RawReceipt::print(ReceiptTemplate::load(), smallDocument(), &error))
                return false;
            if (!error.contains(path)) {
                qWarning().noquote() << error;
                return false;
            }
            for (const QString &part : errorHas) {
                if (!error.contains(part)) {
                    qWarning().noquote() << error;
                    return false;
                }
            }
            return true;
        }, &how);
        QVERIFY2(refused, qPrintable(how));
        // The printer file made empty beforehand is still empty.
        QCOMPARE(fileBytes(device), QByteArray());
    }

    // The limits leave room for any receipt: the widest placeholder and the longest sections.
    void receiptsWithinTheLimitsPrint()
    {
        TestHome home;
        // One hundred title lines, each at the largest width allowed.
        QByteArray file = "[Title]\nCount=100\n";
        for (int i = 0; i < 100; ++i)
            file += "T" + QByteArray::number(i) + "=[spmc,255]\n";
        QVERIFY(writeFile(home.file(QStringLiteral("PrintFormat/xpjlt.piv")), file));
        QByteArray bytes;
        QString error;
        QVERIFY2(RawReceipt::render(ReceiptTemplate::load(), smallDocument(), &bytes, &error), qPrintable(error));
        // Two lead bytes, then 100 lines of 255 bytes plus CR LF, then two tail bytes: 2 + 25700 +
        // 2 = 25704.
        QCOMPARE(bytes.size(), 2 + 100 * (255 + 2) + 2);
    }

    void missingTemplatePrintsTheFrameOnly()
    {
        TestHome home;
        // No template file exists in this home, so the layout is empty and only the lead and tail
        // bytes come out.
        const ReceiptTemplate layout = ReceiptTemplate::load();
        QByteArray bytes;
        QVERIFY(RawReceipt::render(layout, smallDocument(), &bytes));
        QCOMPARE(bytes, hex("1c261c2e"));
    }

    void unwritablePortIsAnError_data()
    {
        QTest::addColumn<QString>("device"); // [ports] LPT1, under the program folder
        // One path has a folder that does not exist and the other names a folder itself, so
        // neither can be written as a device.
        QTest::newRow("missing device") << "nodir/lp0";
        QTest::newRow("a folder") << "PrintFormat";
    }
    void unwritablePortIsAnError()
    {
        QFETCH(QString, device);
        TestHome home;
        const QString path = home.file(device);
        QVERIFY(IniFile::write(Settings::file(), QLatin1String(Settings::PortsSection), QStringLiteral("LPT1"), path));
        QString error;
        // Even an empty template reaches the port, and the error names the device path.
        QVERIFY(!RawReceipt::print(ReceiptTemplate{}, smallDocument(), &error));
        QVERIFY2(error.contains(path), qPrintable(error));
    }

    // The shipped starter template reads and fits a 58 mm printer (32 columns).
    void starterTemplateFitsTheReceipt()
    {
        const ReceiptTemplate layout =
            ReceiptTemplate::load(QStringLiteral(TALVORO_STARTER_TEMPLATES "/xpjlt.piv"));
        QCOMPARE(layout.title.value(0), QStringLiteral("销售小票"));
        QVERIFY(!layout.data.isEmpty() && !layout.footer.isEmpty());
        QByteArray bytes;
        QString error;
        QVERIFY2(RawReceipt::render(layout, smallDocument(), &bytes, &error), qPrintable(error));
        QVERIFY(bytes.startsWith(hex("1c26")) && bytes.endsWith(hex("1c2e")));
        // The two-byte frame is stripped from each end and the rest split on LF. The final CR LF
        // leaves one empty piece after the split, hence the +1, and each data line prints once per
        // sales line, hence the 2.
        const QList<QByteArray> lines = bytes.mid(2, bytes.size() - 4).split('\n');
        QCOMPARE(lines.size(), layout.title.size() + 2 * layout.data.size() + layout.footer.size() + 1);
        for (const QByteArray &line : lines)
            QVERIFY2(line.size() <= 33, line.constData()); // 32 columns and the CR
    }
};

QTEST_GUILESS_MAIN(TestRawReceipt)
#include "tst_rawreceipt.moc"
