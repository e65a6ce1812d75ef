#include "core/decimal.h"

#include <cmath>
#include <cstdint>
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

// The value in millionths. llround on the scaled double recovers the decimal the user meant,
// because doubles carry about 15-16 significant digits and we keep 6 decimals.
std::int64_t toMicros(double value)
{
    if (!std::isfinite(value))
        return 0;
    return std::llround(value * static_cast<double>(Scale));
}

double fromMicros(std::int64_t micros)
{
    return static_cast<double>(micros) / static_cast<double>(Scale);
}

int clampPlaces(int places)
{
    return places < 0 ? 0 : (places > Decimal::Places ? Decimal::Places : places);
}

} // namespace

namespace Decimal {

double quantize(double value)
{
    return fromMicros(toMicros(value));
}

double roundHalfUp(double value, int places)
{
    const std::int64_t micros = toMicros(value);
    const std::int64_t unit = pow10(Places - clampPlaces(places));
    const std::int64_t magnitude = std::llabs(micros);
    const std::int64_t rounded = (magnitude + unit / 2) / unit * unit;
    return fromMicros(micros < 0 ? -rounded : rounded);
}

double roundHalfEven(double value, int places)
{
    const std::int64_t micros = toMicros(value);
    const std::int64_t unit = pow10(Places - clampPlaces(places));
    const std::int64_t magnitude = std::llabs(micros);
    std::int64_t q = magnitude / unit;
    const std::int64_t r = magnitude % unit;
    if (r * 2 > unit || (r * 2 == unit && (q % 2) == 1))
        ++q;
    const std::int64_t rounded = q * unit;
    return fromMicros(micros < 0 ? -rounded : rounded);
}

double truncate(double value, int places)
{
    const std::int64_t micros = toMicros(value);
    const std::int64_t unit = pow10(Places - clampPlaces(places));
    const std::int64_t magnitude = std::llabs(micros) / unit * unit;
    return fromMicros(micros < 0 ? -magnitude : magnitude);
}

bool isZero(double value)
{
    return toMicros(value) == 0;
}

int compare(double a, double b)
{
    const std::int64_t x = toMicros(a);
    const std::int64_t y = toMicros(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

QString toText(double value)
{
    const std::int64_t micros = toMicros(value);
    if (micros == 0)
        return QStringLiteral("0");
    QString text = QString::number(fromMicros(micros), 'f', Places);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString toFixed(double value, int places)
{
    const int p = clampPlaces(places);
    const double rounded = roundHalfUp(value, p);
    QString text = QString::number(rounded, 'f', p);
    if (text.startsWith(QLatin1Char('-')) && isZero(rounded))
        text.remove(0, 1);
    return text;
}

} // namespace Decimal
