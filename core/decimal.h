#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>

// Exact-decimal behaviour for amounts, prices, quantities and points stored as doubles.
// Every value is quantised to 6 decimals; every rounding works on that decimal value,
// so binary fractions never change a result (2.675 -> 2.68, 1.005 -> 1.01).
namespace Decimal {

constexpr int Places = 6;
// Amounts stay within ±Limit: there a double still holds every value with six decimals exactly.
constexpr double Limit = 9'000'000'000.0;

// A value beyond ±Limit (or not a number) where an amount is made: quantised, rounded, summed,
// multiplied. Thrown instead of a wrapped value; callers show text().
class RangeError : public std::range_error
{
public:
    RangeError();
    static QString text(); // "金额超出范围！"
};

bool inRange(double value);

// Nearest value with at most 6 decimals. Use after every sum or product and before every write.
// Throws RangeError beyond ±Limit.
double quantize(double value);

// Half up by adding half a unit and truncating; negatives round as their positive mirror.
// The three roundings throw RangeError beyond ±Limit.
double roundHalfUp(double value, int places);
// Half to even (banker's rounding) on the decimal value.
double roundHalfEven(double value, int places);
// Cut to `places` decimals toward zero.
double truncate(double value, int places);

// Money as it is typed, paid and kept: whole cents, half up. The one rounding of an amount a
// person types into a money box; throws RangeError beyond ±Limit.
constexpr int MoneyPlaces = 2;
double toCents(double value);
bool isWholeCents(double value);

// Whether `part` may stand beside `reference`: 0, or of the reference's sign (a reference of 0
// counts as positive). A payment or settlement against its amount due would move money the
// other way.
bool agreesInSign(double reference, double part);

// Comparing and showing never throw: a value beyond the range (a stored one, say) is compared
// and written as the double it is.
bool isZero(double value);
// -1, 0 or 1 comparing quantised values.
int compare(double a, double b);
inline bool equal(double a, double b) { return compare(a, b) == 0; }

// Plain text: up to 15 significant digits, no exponent, no trailing zeros ("12.5", "-0.3", "100").
QString toText(double value);
// Fixed number of decimals ("12.50"), rounded half up first; never "-0.00".
QString toFixed(double value, int places);

} // namespace Decimal

// An amount, price, quantity or points value as a whole number of millionths. Its constructor
// is the one place where a double becomes such a value: rounded to six decimals, and refused
// (RangeError) beyond ±Decimal::Limit.
class Amount
{
public:
    Amount() = default;
    explicit Amount(double value);

    std::int64_t micros() const { return m_micros; }
    double value() const;

private:
    std::int64_t m_micros = 0;
};
