#pragma once

#include <QString>
#include <QVariant>

// The sound ranges of the master fields that feed money: discount rates of members and member
// levels, goods prices, points rules and points. The master-data editors and the table import
// both ask here. No widgets.
namespace MasterRanges {

// Why `value` cannot stand in `field` of the master table `table`: the field's caption and its
// range, without closing punctuation. Empty when it can, when the field has no range, and for an
// empty value (each table's own rules say what empty means).
QString problem(const QString &table, const QString &field, const QVariant &value);

} // namespace MasterRanges
