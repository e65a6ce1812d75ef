/*
 * Table-driven checks of the text helpers: numeric-text tests, padding and cutting to a GBK byte
 * width, amount formatting, reading typed numbers for the three number boxes, and pinyin initials
 * from fixed GBK code ranges and through the database lookup. Each _data slot fills rows that the
 * slot of the same name reads with QFETCH, so every row must match that slot's addColumn order.
 * Widths are GBK bytes, one for an ASCII character and two for a Chinese one, which is why results
 * are measured with Gbk::encode.
 */
#include "core/gbk.h"
#include "core/textutil.h"
#include "tests/support/testenv.h"

#include <QTest>

using namespace TextUtil;

class TestTextUtil : public QObject
{
    Q_OBJECT
private slots:
    // The table counts unsigned digits with one dot as numeric, a trailing dot included. It
    // rejects a lone dot, a sign, letters, a second dot and an empty text.
    void numericText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("numeric");
        QTest::newRow("100") << "100" << true;
        QTest::newRow("1000") << "1000" << true;
        QTest::newRow("10.5") << "10.5" << true;
        QTest::newRow("0.5") << "0.5" << true;
        QTest::newRow("10.05") << "10.05" << true;
        QTest::newRow("100.5 two zeros before the dot") << "100.5" << false;
        QTest::newRow("00.5") << "00.5" << false;
        QTest::newRow("1.2.3") << "1.2.3" << false;
        QTest::newRow("12a") << "12a" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dot alone") << "." << false;
        QTest::newRow("negative") << "-1" << false;
        QTest::newRow("trailing dot") << "5." << true;
    }
    void numericText()
    {
        QFETCH(QString, text);
        QFETCH(bool, numeric);
        QCOMPARE(IsNumericText(text), numeric);
    }

    // Unlike IsNumericText, only the characters are judged, so repeated dots and leading zeros
    // pass. An empty text or a comma does not.
    void numberChars()
    {
        QVERIFY(IsNumberChars(QStringLiteral("1.2.3")));
        QVERIFY(IsNumberChars(QStringLiteral("007")));
        QVERIFY(!IsNumberChars(QString()));
        QVERIFY(!IsNumberChars(QStringLiteral("1,5")));
    }

    // With "L" the head is kept and blanks go on the right. With "R" or an empty align the tail is
    // kept and blanks go on the left. Width 0 returns the value as it is. A two-byte character
    // that would be split becomes a blank: "ab牛奶" at 5 bytes keeps a, b and 牛 (4 bytes) and adds
    // one blank.
    void padField_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("align");
        QTest::addColumn<QString>("expected");
        QTest::newRow("left pads") << "abc" << 5 << "L" << "abc  ";
        QTest::newRow("right keeps the tail") << "abcdef" << 3 << "R" << "def";
        QTest::newRow("right pads") << "12" << 5 << "" << "   12";
        QTest::newRow("width 0") << "abcdef" << 0 << "L" << "abcdef";
        QTest::newRow("left cut") << "abcdef" << 4 << "L" << "abcd";
        QTest::newRow("chinese counts two") << "牛奶" << 6 << "L" << "牛奶  ";
        QTest::newRow("left cut inside a character") << "ab牛奶" << 5 << "L" << "ab牛 ";
        QTest::newRow("right cut inside a character") << "牛奶12" << 5 << "R" << " 奶12";
        QTest::newRow("right all chinese") << "学生奶" << 5 << "R" << " 生奶";
    }
    void padField()
    {
        QFETCH(QString, value);
        QFETCH(int, width);
        QFETCH(QString, align);
        QFETCH(QString, expected);
        const QString out = PadField(value, width, align);
        QCOMPARE(out, expected);
        // Besides the exact text, each padded result must encode to exactly width bytes. Width 0
        // adds no padding, so its size is not checked.
        if (width > 0)
            QCOMPARE(Gbk::encode(out).size(), width);
    }

    // A list column of n bytes keeps what fits whole and adds no blanks.
    void cutToBytes_data()
    {
        // Nothing is padded here: "ab牛奶" at 5 bytes gives the 4-byte "ab牛", and 20 bytes hold ten
        // of the twelve characters.
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fits") << "可乐" << 4 << "可乐";
        QTest::newRow("ascii cut") << "6901234567892" << 10 << "6901234567";
        QTest::newRow("ten of twelve characters") << "一二三四五六七八九十十一" << 20 << "一二三四五六七八九十";
        QTest::newRow("half a character left out") << "ab牛奶" << 5 << "ab牛";
        QTest::newRow("width 0") << "abcdef" << 0 << "abcdef";
    }
    void cutToBytes()
    {
        QFETCH(QString, value);
        QFETCH(int, width);
        QFETCH(QString, expected);
        QCOMPARE(CutToBytes(value, width), expected);
    }

    void leadByteAtTheEnd()
    {
        // A text cut after the first byte of a character must not be read past its end.
        const QByteArray cut = QByteArray("ab") + Gbk::encode(QStringLiteral("奶")).left(1);
        // The last byte opens a two-byte character whose second byte is missing. Both alignments
        // must still give four bytes, and a width of 2 keeps only "ab".
        QCOMPARE(PadFieldBytes(cut, 4, QStringLiteral("L")).size(), 4);
        QCOMPARE(PadFieldBytes(cut, 4, QStringLiteral("R")).size(), 4);
        QCOMPARE(PadFieldBytes(cut, 2, QStringLiteral("L")), QByteArray("ab"));
    }

    // Zero gives an empty text unless force is set. Other values show two decimals. A negative
    // keeps its minus unless it rounds to zero, so -0.001 gives 0.00.
    void formatAmount_data()
    {
        QTest::addColumn<bool>("force");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero hidden") << false << 0.0 << "";
        QTest::newRow("zero forced") << true << 0.0 << "0.00";
        QTest::newRow("12.5") << false << 12.5 << "12.50";
        QTest::newRow("negative") << false << -3.2 << "-3.20";
        QTest::newRow("large") << false << 1234567.891 << "1234567.89";
        // the decimal value is rounded, not the binary one
        QTest::newRow("2.675") << false << 2.675 << "2.68";
        // In binary, 1.005 is stored slightly below itself, so rounding the stored value would
        // give 1.00.
        QTest::newRow("1.005") << false << 1.005 << "1.01";
        QTest::newRow("-2.675 mirrored") << false << -2.675 << "-2.68";
        QTest::newRow("no minus zero") << false << -0.001 << "0.00";
    }
    void formatAmount()
    {
        QFETCH(bool, force);
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(FormatAmountText(12, 2, force, value), expected);
    }

    // The box only chooses the wording of the error: amount, quantity or number. Full-width
    // digits, point and minus, and the ideographic blank, read like their ASCII forms, and outer
    // blanks are ignored. Values keep six decimals, so 0.1234567 becomes 0.123457. A size of 9e9
    // is taken, while -9000000001 and larger are out of range.
    void typedNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("box");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("error");
        const int amount = int(NumberBox::Amount);
        const int quantity = int(NumberBox::Quantity);
        const int number = int(NumberBox::Number);
        QTest::newRow("plain") << "88.5" << amount << true << 88.5 << "";
        QTest::newRow("blanks around") << " -50 " << amount << true << -50.0 << "";
        QTest::newRow("full-width") << "８８．５" << amount << true << 88.5 << "";
        QTest::newRow("full-width minus") << "－５０" << amount << true << -50.0 << "";
        QTest::newRow("ideographic blank") << "　１２" << quantity << true << 12.0 << "";
        QTest::newRow("point first") << ".5" << quantity << true << 0.5 << "";
        QTest::newRow("quantised") << "0.1234567" << amount << true << 0.123457 << "";
        QTest::newRow("limit") << "9000000000" << amount << true << 9e9 << "";
        QTest::newRow("comma") << "12,5" << amount << false << 0.0 << "请输入正确的金额！";
        QTest::newRow("letters") << "12abc" << amount << false << 0.0 << "请输入正确的金额！";
        QTest::newRow("exponent") << "1e3" << amount << false << 0.0 << "请输入正确的金额！";
        QTest::newRow("empty") << "" << amount << false << 0.0 << "请输入正确的金额！";
        QTest::newRow("point alone") << "." << quantity << false << 0.0 << "请输入正确的数量！";
        QTest::newRow("quantity letters") << "3x" << quantity << false << 0.0 << "请输入正确的数量！";
        QTest::newRow("number letters") << "abc" << number << false << 0.0 << "请输入正确的数值！";
        QTest::newRow("past the limit") << "12345678901234" << amount << false << 0.0 << "金额超出范围！";
        QTest::newRow("quantity past the limit") << "-9000000001" << quantity << false << 0.0 << "数量超出范围！";
        QTest::newRow("number past the limit") << "９９９９９９９９９９" << number << false << 0.0 << "数值超出范围！";
    }
    void typedNumbers()
    {
        QFETCH(QString, text);
        QFETCH(int, box);
        QFETCH(bool, taken);
        QFETCH(double, value);
        QFETCH(QString, error);
        // Starting at -1 lets the refused rows show that a failed read leaves the output alone.
        double read = -1;
        QString why;
        QCOMPARE(ParseTypedNumber(text, NumberBox(box), &read, &why), taken);
        QCOMPARE(why, error);
        if (taken)
            QCOMPARE(read, value);
        else
            QCOMPARE(read, -1.0); // untouched
    }

    // Lead times 256 plus trail gives the GBK code: 0xB0, 0xA1 is 176*256+161 = 45217, the first
    // code for A. Codes 53641 to 53688, between X and Y, and codes past 55289 or below 45217 give
    // a null character.
    void pinyinByRange()
    {
        // First and last codes of a few ranges, and the gap between X and Y.
        QCOMPARE(PinyinInitialByRange(0xB0, 0xA1), QLatin1Char('A')); // 45217
        QCOMPARE(PinyinInitialByRange(0xB0, 0xC4), QLatin1Char('A')); // 45252
        QCOMPARE(PinyinInitialByRange(0xB0, 0xC5), QLatin1Char('B')); // 45253
        QCOMPARE(PinyinInitialByRange(0xD1, 0x88), QLatin1Char('X')); // 53640
        QVERIFY(PinyinInitialByRange(0xD1, 0x89).isNull());           // 53641
        QVERIFY(PinyinInitialByRange(0xD1, 0xB8).isNull());           // 53688
        QCOMPARE(PinyinInitialByRange(0xD1, 0xB9), QLatin1Char('Y')); // 53689
        QCOMPARE(PinyinInitialByRange(0xD7, 0xF9), QLatin1Char('Z')); // 55289
        QVERIFY(PinyinInitialByRange(0xD7, 0xFA).isNull());
        QVERIFY(PinyinInitialByRange(0x81, 0x40).isNull());
    }

    // The lookup supplies what the ranges cannot: 学 lies in the X–Y gap and 亍 is a level-two
    // character, yet both get an initial. ASCII letters of either case, digits and blanks are
    // copied unchanged.
    void pinyinThroughTheDatabase_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("gap characters") << "学生奶" << "XSN";
        QTest::newRow("ascii stays") << "牛奶 2L" << "NN 2L";
        QTest::newRow("level two") << "亍" << "C";
        QTest::newRow("mixed case kept") << "Abc可乐" << "AbcKL";
        QTest::newRow("empty") << "" << "";
    }
    void pinyinThroughTheDatabase()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        TestHome home;
        QCOMPARE(home.dm().pinyinInitials(text), expected);
    }

    void unknownCharactersAreDropped()
    {
        // Without a lookup, characters outside the ranges give nothing.
        QCOMPARE(GetPinyinInitials(QStringLiteral("学a生"), {}), QStringLiteral("aS"));
        // A lookup that answers with an empty text counts as no answer, so 学 is dropped here too.
        QCOMPARE(GetPinyinInitials(QStringLiteral("学生"), [](const QString &) { return QString(); }),
                 QStringLiteral("S"));
    }
};

QTEST_GUILESS_MAIN(TestTextUtil)
#include "tst_textutil.moc"
