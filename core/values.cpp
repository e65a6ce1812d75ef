/*
 * Decides by the stored type id alone: text that reads as a number, Bool and every other type give
 * false.
 */
#include "core/values.h"

namespace Values {

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

} // namespace Values
