#include "rules/sales/scalebarcode.h"

#include "core/decimal.h"
#include "core/settings.h"

#include <cmath>

namespace {

// The characters a "start,length" position names; nothing when it is malformed. The length is
// read from at most ten characters after the comma, as the settings dialog stores it.
std::optional<QString> piece(const QString &text, const QString &position)
{
    const qsizetype comma = position.indexOf(QLatin1Char(','));
    if (comma < 0)
        return std::nullopt;
    bool startOk = false;
    bool lengthOk = false;
    const int start = position.left(comma).trimmed().toInt(&startOk);
    const int length = position.mid(comma + 1, 10).trimmed().toInt(&lengthOk);
    if (!startOk || !lengthOk || start < 1 || length < 1)
        return std::nullopt;
    return text.mid(start - 1, length);
}

bool isDigits(const QString &text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return !text.isEmpty();
}

// The first five characters of a piece as a number with `integerDigits` before the point.
std::optional<double> figure(const QString &piece, int integerDigits)
{
    const QString digits = piece.left(5);
    if (!isDigits(digits))
        return std::nullopt;
    const QString fraction = digits.mid(integerDigits);
    const double whole = digits.left(integerDigits).toDouble();
    const double part = fraction.isEmpty() ? 0 : fraction.toDouble() / std::pow(10.0, double(fraction.size()));
    return Decimal::quantize(whole + part);
}

// An optional piece: absent when its position is empty, a failure when it is malformed.
bool readFigure(const QString &text, const QString &position, int integerDigits, std::optional<double> *out)
{
    if (position.isEmpty())
        return true;
    const std::optional<QString> cut = piece(text, position);
    if (!cut)
        return false;
    *out = figure(*cut, integerDigits);
    return out->has_value();
}

} // namespace

namespace ScaleBarcode {

QString prefix()
{
    return Settings::value(Settings::ScalePrefix, QStringLiteral("cz"));
}

bool matches(const QString &text, const QString &prefix)
{
    return !text.isEmpty() && text.left(2) == prefix;
}

std::optional<QString> goodsBarcode(const QString &text, const ScaleBarcodeLayout &layout)
{
    return piece(text, layout.goodsCode);
}

std::optional<Reading> read(const QString &text, const ScaleBarcodeLayout &layout)
{
    Reading r;
    if (!readFigure(text, layout.quantity, 2, &r.quantity) || !readFigure(text, layout.unitPrice, 3, &r.unitPrice)
        || !readFigure(text, layout.amount, 3, &r.amount))
        return std::nullopt;
    return r;
}

std::optional<LineFigures> lineFigures(const Reading &reading, double unitPrice, double amount)
{
    LineFigures out;
    out.listPrice = reading.unitPrice;
    if (reading.amount)
        amount = Decimal::roundHalfUp(*reading.amount, 1);
    if (reading.quantity) {
        out.quantity = *reading.quantity;
    } else {
        if (Decimal::isZero(unitPrice))
            return std::nullopt;
        out.quantity = Decimal::roundHalfUp(Decimal::quantize(amount / unitPrice), 2);
    }
    // The label's amount is what the buyer is charged: it never goes through the quantity.
    out.amount = reading.amount ? amount : Decimal::roundHalfUp(Decimal::quantize(unitPrice * out.quantity), 1);
    return out;
}

std::optional<LineFigures> parse(const QString &text, const ScaleBarcodeLayout &layout, double unitPrice,
                                 double amount)
{
    const std::optional<Reading> reading = read(text, layout);
    if (!reading)
        return std::nullopt;
    return lineFigures(*reading, unitPrice, amount);
}

} // namespace ScaleBarcode
