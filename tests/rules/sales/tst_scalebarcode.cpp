/*
 * Tests the reading of scale barcodes: whether a scanned text carries the configured prefix, where
 * that prefix comes from in the settings, how a "start,length" position picks the goods barcode
 * out of the text, and how quantity, amount and list price are parsed and rounded for a line.
 * Positions count from 1, so "3,5" on "2212345002319" selects "12345". Each parse case traces its
 * digits to the expected figures.
 */
#include "core/paths.h"
#include "core/settings.h"
#include "rules/sales/scalebarcode.h"

#include <QTemporaryDir>
#include <QTest>

// Lets a ScaleBarcodeLayout be a QTest data column in lineFigures_data.
Q_DECLARE_METATYPE(ScaleBarcodeLayout)

namespace {

// Every layout shares prefix "22" and goods code at "3,5"; only the quantity, unit price and
// amount positions vary, and an empty one leaves that piece out of the parse.
ScaleBarcodeLayout layout(const QString &quantity, const QString &unitPrice, const QString &amount)
{
    return {QStringLiteral("22"), QStringLiteral("3,5"), quantity, unitPrice, amount};
}

// Marks a row that expects no list price; lineFigures compares it against has_value.
constexpr double None = -1; // no list price

} // namespace

class TestScaleBarcode : public QObject
{
    Q_OBJECT
private slots:
    void recognition_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matches");
        QTest::newRow("two-digit prefix") << "22" << "2212345002319" << true;
        QTest::newRow("other prefix") << "21" << "2212345002319" << false;
        // Only a two-character prefix matches: "2" fails even though the text starts with it.
        QTest::newRow("one-digit prefix never matches") << "2" << "2212345002319" << false;
        QTest::newRow("missing prefix cz") << "cz" << "2212345002319" << false;
        QTest::newRow("empty prefix") << "" << "2212345002319" << false;
        QTest::newRow("empty text") << "22" << "" << false;
    }
    void recognition()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, text);
        QFETCH(bool, matches);
        QCOMPARE(ScaleBarcode::matches(text, prefix), matches);
    }

    // Read from the settings at each use; "cz" only when the key is missing.
    void prefixFromSettings()
    {
        // A fresh temporary program folder holds no settings, so the key starts out missing.
        QTemporaryDir home;
        Paths::setProgramFolder(home.path());
        QCOMPARE(ScaleBarcode::prefix(), QStringLiteral("cz"));
        QVERIFY(Settings::setValue(Settings::ScalePrefix, QStringLiteral("22")));
        QCOMPARE(ScaleBarcode::prefix(), QStringLiteral("22"));
        // A key set to empty reads back as empty, not as the "cz" default.
        QVERIFY(Settings::setValue(Settings::ScalePrefix, QString()));
        QCOMPARE(ScaleBarcode::prefix(), QString());
        // Clears the program folder so later tests do not use the temporary one.
        Paths::setProgramFolder(QString());
    }

    void goodsBarcode_data()
    {
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("barcode");
        QTest::newRow("memo") << "3,5" << "2212345002319" << true << "12345";
        // A length running past the end takes what is left: from position 12 of 13 characters that
        // is "19".
        QTest::newRow("past the end") << "12,5" << "2212345002319" << true << "19";
        // Only the first ten characters of the length are read, "0000000005", so the length is 5.
        QTest::newRow("length read from ten characters") << "3,00000000057" << "2212345002319" << true << "12345";
        QTest::newRow("no comma") << "35" << "2212345002319" << false << "";
        QTest::newRow("start not a number") << "a,5" << "2212345002319" << false << "";
        QTest::newRow("length not a number") << "3,x" << "2212345002319" << false << "";
        QTest::newRow("empty") << "" << "2212345002319" << false << "";
    }
    void goodsBarcode()
    {
        QFETCH(QString, position);
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, barcode);
        ScaleBarcodeLayout l = layout({}, {}, {});
        l.goodsCode = position;
        // A malformed position gives nullopt rather than an empty barcode.
        const std::optional<QString> found = ScaleBarcode::goodsBarcode(text, l);
        QCOMPARE(found.has_value(), ok);
        if (ok)
            QCOMPARE(*found, barcode);
    }

    // The line's unit price and amount are what the line filled itself with (quantity 1).
    void lineFigures_data()
    {
        QTest::addColumn<ScaleBarcodeLayout>("layout");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("unitPrice");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("listPrice");
        // weight reads the quantity from positions 8 to 12, and amount reads the amount from the
        // same positions.
        const ScaleBarcodeLayout weight = layout(QStringLiteral("8,5"), {}, {});
        const ScaleBarcodeLayout amount = layout({}, {}, QStringLiteral("8,5"));
        // Positions 8 to 12 hold "00231", read as 0.231; 0.231 × 20 = 4.62 gives an amount of 4.6.
        QTest::newRow("quantity: memo example") << weight << "2212345002319" << 20.0 << true << 0.231 << 4.6 << None;
        // "10230" reads as 10.23; 10.23 × 1.5 = 15.345 gives 15.3.
        QTest::newRow("quantity: 10.23") << weight << "2212345102309" << 1.5 << true << 10.23 << 15.3 << None;
        // Four characters "0023" read as 0.23, and of six characters only the first five, "00231",
        // are used.
        QTest::newRow("quantity: four characters") << layout(QStringLiteral("8,4"), {}, {}) << "2212345002319" << 20.0
                                                   << true << 0.23 << 4.6 << None;
        QTest::newRow("quantity: five of six characters") << layout(QStringLiteral("8,6"), {}, {}) << "2212345002319"
                                                          << 20.0 << true << 0.231 << 4.6 << None;
        // The barcode amount 10.23 over a unit price of 20 gives a quantity of 0.51 (0.5115); the
        // amount is the barcode's figure at one decimal, 10.2, not a recomputed one.
        QTest::newRow("amount: 10.23 at 20.00") << amount << "2212345010239" << 20.0 << true << 0.51 << 10.2 << None;
        // 10.25 ÷ 20 = 0.5125 gives 0.52, while the amount stays the barcode's 10.25 at one
        // decimal, 10.3, not 0.52 × 20.
        QTest::newRow("amount kept: 10.25 at 20.00") << amount << "2212345010259" << 20.0 << true << 0.52 << 10.3
                                                     << None;
        QTest::newRow("amount kept: 9.90 at 60.00") << amount << "2212345009909" << 60.0 << true << 0.17 << 9.9 << None;
        // With both pieces, quantity "01500" is 1.5 and amount "03075" is 30.75, kept as 30.8
        // rather than 1.5 × 20.
        QTest::newRow("amount with quantity") << layout(QStringLiteral("8,5"), {}, QStringLiteral("13,5"))
                                              << "221234501500030759" << 20.0 << true << 1.5 << 30.8 << None;
        // A price piece "02000" becomes only the list price 20; the amount uses the unit price
        // passed in, 0.231 × 18 = 4.158, giving 4.2.
        QTest::newRow("unit price: list price only") << layout(QStringLiteral("8,5"), QStringLiteral("13,5"), {})
                                                     << "221234500231020009" << 18.0 << true << 0.231 << 4.2 << 20.0;
        // With no quantity piece the quantity is 1, and the amount is the passed 12.34 at one
        // decimal.
        QTest::newRow("unit price alone") << layout({}, QStringLiteral("8,5"), {}) << "2212345020009" << 12.34 << true
                                          << 1.0 << 12.3 << 20.0;
        // A unit price of 0 cannot turn an amount into a quantity, so the parse fails.
        QTest::newRow("amount at unit price 0") << amount << "2212345010239" << 0.0 << false << 0.0 << 0.0 << None;
        QTest::newRow("piece not digits") << weight << "22123450a2319" << 20.0 << false << 0.0 << 0.0 << None;
        // Unlike the goods barcode, a figure piece running past the end fails the parse.
        QTest::newRow("piece past the end") << layout(QStringLiteral("14,5"), {}, {}) << "2212345002319" << 20.0
                                            << false << 0.0 << 0.0 << None;
        QTest::newRow("position without comma") << layout(QStringLiteral("85"), {}, {}) << "2212345002319" << 20.0
                                                << false << 0.0 << 0.0 << None;
        QTest::newRow("price position not numbers") << layout(QStringLiteral("8,5"), QStringLiteral("x,5"), {})
                                                    << "2212345002319" << 20.0 << false << 0.0 << 0.0 << None;
    }
    void lineFigures()
    {
        QFETCH(ScaleBarcodeLayout, layout);
        QFETCH(QString, text);
        QFETCH(double, unitPrice);
        QFETCH(bool, ok);
        QFETCH(double, quantity);
        QFETCH(double, amount);
        QFETCH(double, listPrice);
        // The row's unit price is passed as both price arguments.
        const std::optional<ScaleBarcode::LineFigures> line = ScaleBarcode::parse(text, layout, unitPrice, unitPrice);
        QCOMPARE(line.has_value(), ok);
        if (!ok)
            return;
        QCOMPARE(line->quantity, quantity);
        QCOMPARE(line->amount, amount);
        QCOMPARE(line->listPrice.has_value(), listPrice != None);
        if (line->listPrice)
            QCOMPARE(*line->listPrice, listPrice);
    }
};

QTEST_GUILESS_MAIN(TestScaleBarcode)
#include "tst_scalebarcode.moc"
