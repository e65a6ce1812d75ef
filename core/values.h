#pragma once

#include <QVariant>

// Small questions about the values rows and records carry.
namespace Values {

// True for a value held as a number type (not for text that reads as a number, nor bool).
bool isNumber(const QVariant &value);

} // namespace Values
