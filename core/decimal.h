#pragma once

#include <QString>

// Exact-decimal behaviour for amounts, prices, quantities and points stored as doubles.
// Every value is quantised to 6 decimals; every rounding works on that decimal value,
// so binary fractions never change a result (2.675 -> 2.68, 1.005 -> 1.01).
namespace Decimal {

constexpr int Places = 6;

// Nearest value with at most 6 decimals. Use after every sum or product and before every write.
double quantize(double value);

// Half up by adding half a unit and truncating; negatives round as their positive mirror.
double roundHalfUp(double value, int places);
// Half to even (banker's rounding) on the decimal value.
double roundHalfEven(double value, int places);
// Cut to `places` decimals toward zero.
double truncate(double value, int places);

bool isZero(double value);
// -1, 0 or 1 comparing quantised values.
int compare(double a, double b);
inline bool equal(double a, double b) { return compare(a, b) == 0; }

// Plain text: up to 15 significant digits, no exponent, no trailing zeros ("12.5", "-0.3", "100").
QString toText(double value);
// Fixed number of decimals ("12.50"), rounded half up first.
QString toFixed(double value, int places);

} // namespace Decimal
