#pragma once

#include "core/gridcolumn.h"

#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>

// A table as a grid shows it: the shown fields in grid order and the rows in view order. The
// workbook export and the table printer take this instead of a widget. The accessors read the
// live model, so a snapshot is used at once and not kept.
struct TableColumn
{
    QString field;
    QString caption;        // title as written, "|" and "\n" included
    int width = 80;         // pixels on screen
    ColumnKind kind = ColumnKind::Text;
    QString displayFormat;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QString footer;         // footer text as the grid shows it (sums formatted), may be empty
};

struct TableSnapshot
{
    QVector<TableColumn> columns;
    int rowCount = 0;
    std::function<QVariant(int row, int column)> value; // stored value
    std::function<QString(int row, int column)> text;   // value as the grid displays it
};
