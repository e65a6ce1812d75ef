/*
 * Implements the Decimal functions on whole millionths. Each value passes through Amount, which
 * refuses it beyond the range and rounds it to micros. Every rounding then works on those integers
 * before dividing back to a double. The comparing and text functions test the range first and use
 * the plain double outside it, so they do not throw.
 */
#include "core/decimal.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr std::int64_t Scale = 1000000; // 10^Places

std::int64_t pow10(int n)
{
    std::int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

double fromMicros(std::int64_t micros)
{
    return static_cast<double>(micros) / static_cast<double>(Scale);
}

int clampPlaces(int places)
{
    // Keeps places within 0..6: 8 places acts as 6 (a unit of 1 micro), and -1 acts as 0 (whole
    // numbers).
    return places < 0 ? 0 : (places > Decimal::Places ? Decimal::Places : places);
}

// Digits after the point that are only zeros go, and so does a point left alone.
QString withoutTrailingZeros(QString text)
{
    if (!text.contains(QLatin1Char('.')))
        return text;
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace

Amount::Amount(double value)
{
    if (!Decimal::inRange(value))
        throw Decimal::RangeError();
    // Within the range the scaled value stays below 2^53, so llround recovers the decimal the
    // user meant and cannot overflow.
    m_micros = std::llround(value * static_cast<double>(Scale));
}

double Amount::value() const
{
    return fromMicros(m_micros);
}

namespace Decimal {

RangeError::RangeError()
    : std::range_error(text().toStdString())
{
}

QString RangeError::text()
{
    return QStringLiteral("金额超出范围！");
}

bool inRange(double value)
{
    return std::fabs(value) <= Limit; // false for NaN as well
}

double quantize(double value)
{
    return Amount(value).value();
}

double roundHalfUp(double value, int places)
{
    const std::int64_t micros = Amount(value).micros();
    // 2.675 is 2675000 micros; two places give a unit of 10000, and (2675000 + 5000) / 10000 *
    // 10000 = 2680000, so the result is 2.68; -2.675 rounds its magnitude the same way and becomes
    // -2.68.
    const std::int64_t unit = pow10(Places - clampPlaces(places));
    const std::int64_t magnitude = std::llabs(micros);
    const std::int64_t rounded = (magnitude + unit / 2) / unit * unit;
    return fromMicros(micros < 0 ? -rounded : rounded);
}

double roundHalfEven(double value, int places)
{
    const std::int64_t micros = Amount(value).micros();
    const std::int64_t unit = pow10(Places - clampPlaces(places));
    const std::int64_t magnitude = std::llabs(micros);
    std::int64_t q = magnitude / unit;
    const std::int64_t r = magnitude % unit;
    // An exact half goes up only from an odd quotient: 2.665 (q 266, r 5000) stays 2.66, while
    // 2.675 (q 267) becomes 2.68.
    if (r * 2 > unit || (r * 2 == unit && (q % 2) == 1))
        ++q;
    const std::int64_t rounded = q * unit;
    return fromMicros(micros < 0 ? -rounded : rounded);
}

double truncate(double value, int places)
{
    const std::int64_t micros = Amount(value).micros();
    const std::int64_t unit = pow10(Places - clampPlaces(places));
    // -1.239 at two places gives 1239000 / 10000 * 10000 = 1230000, so the result is -1.23.
    const std::int64_t magnitude = std::llabs(micros) / unit * unit;
    return fromMicros(micros < 0 ? -magnitude : magnitude);
}

double toCents(double value)
{
    return roundHalfUp(value, MoneyPlaces);
}

bool isWholeCents(double value)
{
    // The range test comes first so that toCents cannot throw here.
    return inRange(value) && equal(value, toCents(value));
}

bool agreesInSign(double reference, double part)
{
    // A reference of 0 takes the positive branch, so any part of 0 or above agrees with it.
    return compare(reference, 0) < 0 ? compare(part, 0) <= 0 : compare(part, 0) >= 0;
}

bool isZero(double value)
{
    return inRange(value) && Amount(value).micros() == 0;
}

int compare(double a, double b)
{
    if (!inRange(a) || !inRange(b))
        return a < b ? -1 : (a > b ? 1 : 0);
    const std::int64_t x = Amount(a).micros();
    const std::int64_t y = Amount(b).micros();
    return x < y ? -1 : (x > y ? 1 : 0);
}

QString toText(double value)
{
    if (!inRange(value))
        return withoutTrailingZeros(QString::number(value, 'f', Places));
    const Amount amount(value);
    // A value that quantises to zero is written as "0", never as "-0".
    if (amount.micros() == 0)
        return QStringLiteral("0");
    return withoutTrailingZeros(QString::number(amount.value(), 'f', Places));
}

QString toFixed(double value, int places)
{
    const int p = clampPlaces(places);
    if (!inRange(value))
        return QString::number(value, 'f', p);
    const double rounded = roundHalfUp(value, p);
    QString text = QString::number(rounded, 'f', p);
    // A negative value that rounds to zero loses its minus sign.
    if (text.startsWith(QLatin1Char('-')) && isZero(rounded))
        text.remove(0, 1);
    return text;
}

} // namespace Decimal
