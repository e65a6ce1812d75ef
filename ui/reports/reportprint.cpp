/*
 * Turns the rows a report shows into template data and prints them. shownRows copies each row the
 * model shows and keeps only the fields the grid lets the user see. printOrTable lays that data
 * out with the stored print format and previews it; when no layout results or the database fails,
 * it prints the grid as a plain table instead.
 */
#include "ui/reports/reportprint.h"

#include "core/database.h"
#include "core/messages.h"
#include "core/report/printformats.h"
#include "core/ui/datagrid.h"
#include "rules/reports/reportmodel.h"
#include "ui/report/reportoutput.h"
#include "ui/report/reportprinting.h"

#include <QWidget>

namespace ReportPrint {

ReportData shownRows(const ReportModel &rows, const DataGrid &grid)
{
    ReportData data;
    const ReportTable &table = rows.table();
    QList<int> fields;
    // A table column absent from the grid is kept; a column the grid has is kept only when its
    // field is visible.
    for (int c = 0; c < table.columnCount(); ++c) {
        const int gi = grid.columnIndex(table.columnName(c));
        if (gi < 0 || grid.column(gi).fieldVisible)
            fields << c;
    }
    data.lines.reserve(rows.rowCount());
    // Only the rows the model shows pass, in the order it shows them, so the filter applies to
    // printing too.
    for (int row : rows.shownRows()) {
        QVariantMap line;
        for (int c : std::as_const(fields))
            line.insert(table.columnName(c), table.value(row, c));
        data.lines.append(line);
    }
    return data;
}

void printOrTable(Database &db, const QString &printCode, ReportData data, DataGrid *grid, QWidget *window)
{
    Report::RenderedReport report;
    bool laidOut = false;
    try {
        data.company = ReportData::companyRecord(db);
        // The print format is read at each print, so one chosen with "设计" serves at once.
        laidOut = PrintFormats::layOutCode(db, printCode, data, &report);
    } catch (const DbError &) {
        // A database error is handled like a missing format: the grid is printed as a table.
        laidOut = false;
    }
    if (!laidOut) {
        PrintDataSetAsTable(window->windowTitle(), QString(), QString(), grid->tableSnapshot(), 9, true, 0, window);
        return;
    }
    QString error;
    bool printed = false;
    // A preview that fails shows its error and prints nothing.
    if (!ReportOutput::preview(report, window, &error, &printed)) {
        Messages::error(error, QStringLiteral("提示"));
        return;
    }
    // A preview closed without printing sent nothing.
    if (printed)
        Messages::plain(QStringLiteral("打印成功"), QStringLiteral("提示"));
}

} // namespace ReportPrint
