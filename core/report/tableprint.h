#pragma once

#include "core/tablesnapshot.h"

#include "core/report/renderedreport.h"

#include <QString>
#include <QVariantList>
#include <QVector>

// A grid handed over for plain table printing: its visible columns and its rows.
struct TablePrintColumn
{
    QString caption;
    int width = 80; // pixels on screen, as the grid shows it
    Qt::Alignment alignment = Qt::AlignLeft;
    QString format; // "0.00", "#,##0.00", "yyyy-MM-dd" or empty
};

struct TablePrintData
{
    QVector<TablePrintColumn> columns;
    QVector<QVariantList> rows; // one value per column
};

struct TablePrintJob
{
    QString title;
    QString pageHeader; // empty: none
    QString pageFooter; // empty: only the page number
    TablePrintData data;
    int paperSize = 9;  // 9 is A4; 8 A3, 11 A5, 13 B5, 1 Letter
    bool landscape = false;
    int headerAlignment = 0; // 0 or 1 centre the page header, anything else right-aligns it
};

namespace TablePrint {

// The shown columns and rows of a grid, as the grid displays them.
TablePrintData fromSnapshot(const TableSnapshot &snapshot);

// Lays the table out: title on the first page, the page header and the framed column header on
// every page, the footer "第N页" at the foot. A table much wider than the page turns the page.
Report::RenderedReport render(const TablePrintJob &job);
bool toPdf(const TablePrintJob &job, const QString &path, QString *error = nullptr);

} // namespace TablePrint
