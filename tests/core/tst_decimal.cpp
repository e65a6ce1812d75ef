/*
 * Tests the Decimal helpers that round, compare, print and bound money held as doubles. They cover
 * half-up and half-even rounding to given places, and quantize and isZero absorbing binary error
 * so repeated sums land on exact values. They also cover text without exponents and the
 * ±9,000,000,000 limit, past which making or rounding a value throws RangeError. Each data
 * function supplies rows that its test slot fetches one at a time.
 */
#include "core/decimal.h"

#include <QTest>

class TestDecimal : public QObject
{
    Q_OBJECT
private slots:
    void halfUp_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("places");
        QTest::addColumn<QString>("expected");
        QTest::newRow("2.675 to 2") << 2.675 << 2 << "2.68";
        // 1.005 is held in binary just below 1.005, yet must round up to 1.01, so the rounding
        // cannot work on the raw double alone.
        QTest::newRow("1.005 to 2") << 1.005 << 2 << "1.01";
        QTest::newRow("negative mirrored") << -2.675 << 2 << "-2.68";
        QTest::newRow("below half") << 2.674999 << 2 << "2.67";
        QTest::newRow("to 0 places") << 0.5 << 0 << "1";
        QTest::newRow("to 1 place") << 12.35 << 1 << "12.4";
        QTest::newRow("to 3 places") << 1.0005 << 3 << "1.001";
        // A price times a discount, computed in doubles, must still round to 10.88.
        QTest::newRow("price x discount") << 12.8 * 0.85 << 2 << "10.88";
    }
    void halfUp()
    {
        QFETCH(double, value);
        QFETCH(int, places);
        QFETCH(QString, expected);
        QCOMPARE(Decimal::toText(Decimal::roundHalfUp(value, places)), expected);
    }

    void halfEven_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("places");
        QTest::addColumn<QString>("expected");
        // An exact half goes to the even last digit: 2.665 becomes 2.66, 2.675 becomes 2.68, 0.5
        // becomes 0 and 1.5 becomes 2. Above half, as 2.6651, rounds up.
        QTest::newRow("2.665 even down") << 2.665 << 2 << "2.66";
        QTest::newRow("2.675 odd up") << 2.675 << 2 << "2.68";
        QTest::newRow("0.5 to 0") << 0.5 << 0 << "0";
        QTest::newRow("1.5 to 0") << 1.5 << 0 << "2";
        QTest::newRow("negative") << -2.665 << 2 << "-2.66";
        QTest::newRow("above half") << 2.6651 << 2 << "2.67";
    }
    void halfEven()
    {
        QFETCH(double, value);
        QFETCH(int, places);
        QFETCH(QString, expected);
        QCOMPARE(Decimal::toText(Decimal::roundHalfEven(value, places)), expected);
    }

    void sumsAreExact()
    {
        QVERIFY(Decimal::isZero(0.1 + 0.2 - 0.3));
        QCOMPARE(Decimal::quantize(0.1 + 0.2 - 0.3), 0.0);
        // Quantizing after each subtraction keeps the running stock exact, so 5.55 less 1.11 five
        // times can be compared with 0.0 exactly.
        double stock = 5.55;
        for (int i = 0; i < 5; ++i)
            stock = Decimal::quantize(stock - 1.11);
        QCOMPARE(stock, 0.0);
        // 0.1 + 0.2 compares equal to 0.3, while a difference of 0.000001 still counts as greater.
        QCOMPARE(Decimal::compare(0.1 + 0.2, 0.3), 0);
        QCOMPARE(Decimal::compare(0.300001, 0.3), 1);
    }

    void text_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("integer") << 100.0 << "100";
        QTest::newRow("no exponent") << 0.000001 << "0.000001";
        QTest::newRow("large") << 123456789.25 << "123456789.25";
        // A value that rounds away to nothing prints as 0, never -0.
        QTest::newRow("negative zero") << -0.0000001 << "0";
        QTest::newRow("negative") << -12.5 << "-12.5";
    }
    void text()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(Decimal::toText(value), expected);
    }

    void fixed()
    {
        QCOMPARE(Decimal::toFixed(12.5, 2), QStringLiteral("12.50"));
        QCOMPARE(Decimal::toFixed(2.675, 2), QStringLiteral("2.68"));
        // -0.001 to two places prints as 0.00, without a minus sign.
        QCOMPARE(Decimal::toFixed(-0.001, 2), QStringLiteral("0.00"));
    }

    // Beyond ±9,000,000,000 a value is refused where it is made, never wrapped round.
    void range_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("inRange");
        QTest::newRow("limit") << 9000000000.0 << true;
        QTest::newRow("negative limit") << -9000000000.0 << true;
        QTest::newRow("typed 12345678901234") << 12345678901234.0 << false;
        // 8000000000 + 1000000000.5 is 9000000000.5, half a unit past the limit.
        QTest::newRow("sum past the limit") << 8000000000.0 + 1000000000.5 << false;
        QTest::newRow("product past the limit") << 100000.0 * 100000.0 << false;
        QTest::newRow("negative past the limit") << -9000000000.000002 << false;
        QTest::newRow("infinite") << qInf() << false;
        QTest::newRow("not a number") << qQNaN() << false;
    }
    void range()
    {
        QFETCH(double, value);
        QFETCH(bool, inRange);
        // Returns false when the operation completes; a RangeError counts as refused only when its
        // text is the range message.
        auto refused = [](const auto &operation) {
            try {
                operation();
                return false;
            } catch (const Decimal::RangeError &e) {
                return e.text() == QStringLiteral("金额超出范围！");
            }
        };
        // The Amount constructor, quantize and roundHalfEven must all agree with inRange, and
        // values in range pass quantize unchanged.
        QCOMPARE(Decimal::inRange(value), inRange);
        QCOMPARE(refused([&] { (void)Amount(value); }), !inRange);
        QCOMPARE(refused([&] { Decimal::quantize(value); }), !inRange);
        QCOMPARE(refused([&] { Decimal::roundHalfEven(value, 2); }), !inRange);
        if (inRange)
            QCOMPARE(Decimal::quantize(value), value);
    }

    // Printing and comparing apply no range check: values beyond it print in full and compare as
    // usual.
    void valuesBeyondTheRangeShowAsTheyAre()
    {
        QCOMPARE(Decimal::toText(12345678901234.0), QStringLiteral("12345678901234"));
        QCOMPARE(Decimal::toFixed(-12345678901234.0, 2), QStringLiteral("-12345678901234.00"));
        QCOMPARE(Decimal::compare(12345678901234.0, 1), 1);
        QVERIFY(!Decimal::isZero(1e300));
    }

    void truncates()
    {
        // truncate cuts toward zero, so 2.679 gives 2.67 and -2.679 gives -2.67.
        QCOMPARE(Decimal::toText(Decimal::truncate(2.679, 2)), QStringLiteral("2.67"));
        QCOMPARE(Decimal::toText(Decimal::truncate(-2.679, 2)), QStringLiteral("-2.67"));
    }
};

QTEST_APPLESS_MAIN(TestDecimal)
#include "tst_decimal.moc"
