/*
 * Connects data grids to the column dialog, saved column layouts and .xlsx export. A saved layout
 * is loaded from the database, merged into the grid's present column states and set back on the
 * grid. Export asks for a path, makes it end in .xlsx, then writes it under a wait cursor with a
 * window-modal progress dialog that the writer's callback drives.
 */
#include "core/ui/gridservices.h"

#include "core/database.h"
#include "core/gridlayout.h"
#include "core/messages.h"
#include "core/ui/datagrid.h"
#include "core/ui/filedialogs.h"
#include "core/ui/tggbd.h"
#include "core/xlsxexport.h"

#include <QApplication>
#include <QFileInfo>
#include <QProgressDialog>

void ShowGridColumnSettings(Database &db, DataGrid *grid, const QString &layoutName)
{
    // `grid` may be null here; the dialog then has no parent window.
    TGGBD dialog(grid, layoutName, db, grid ? grid->window() : nullptr);
    dialog.exec();
}

void ApplyGridColumnLayout(Database &db, DataGrid *grid, const QString &layoutName)
{
    if (layoutName.isEmpty())
        return;
    QVector<GridLayoutRow> rows;
    // A database error is shown and the grid keeps its columns; other exceptions pass on.
    try {
        rows = GridLayout::load(db, layoutName);
    } catch (const DbError &e) {
        Messages::error(e.text());
        return;
    }
    QVector<GridColumnState> states = grid->columnStates();
    GridLayout::applySaved(states, layoutName, rows);
    grid->setColumnStates(states, false);
}

bool ExportDataSetToExcel(DataGrid *grid, const QString &title, const QString &fontName, int fontSize)
{
    const bool written = ExportDataSetToExcel(grid->tableSnapshot(), grid, title, fontName, fontSize);
    // The current row goes back to the first whether or not a file was written.
    grid->setCurrentRow(0);
    return written;
}

bool ExportDataSetToExcel(const TableSnapshot &table, QWidget *parent, const QString &title,
                          const QString &fontName, int fontSize)
{
    // The proposal carries the extension, so the dialog's overwrite question is about the file
    // that is written.
    QString path = FileDialogs::saveFile(parent, QStringLiteral("另存为"), title + QStringLiteral(".xlsx"),
                                         QStringLiteral("Excel files (*.xlsx)"));
    if (path.isEmpty())
        return false;
    // The check ignores case: "a.XLSX" stays, "a" becomes "a.xlsx", "a.csv" becomes "a.csv.xlsx".
    if (QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) != 0)
        path += QStringLiteral(".xlsx");

    QCoreApplication::processEvents();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QProgressDialog progress(parent);
    progress.setWindowTitle(QStringLiteral("工作进度"));
    progress.setCancelButtonText(QStringLiteral("取消"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(800);
    // At least 1, so an empty table still gets a real range instead of Qt's busy indicator.
    progress.setRange(0, std::max(1, table.rowCount));
    // Reaching the maximum neither hides nor resets the dialog; it is closed after the write
    // returns.
    progress.setAutoClose(false);
    progress.setAutoReset(false);

    QString error;
    const XlsxExport::Result result = XlsxExport::write(
        path, table, title, fontName, fontSize,
        [&progress](int done, int total) {
            progress.setMaximum(std::max(1, total));
            progress.setValue(done);
            return !progress.wasCanceled();
        },
        &error);
    progress.close();
    QApplication::restoreOverrideCursor();

    // A cancelled or otherwise unwritten export returns false without a message.
    if (result == XlsxExport::Result::Failed) {
        Messages::error(QStringLiteral("打开Excel失败！") + QLatin1Char('\n') + error);
        return false;
    }
    return result == XlsxExport::Result::Written;
}
