#pragma once

#include "core/report/printformats.h"
#include "core/report/tableprint.h"

#include <QString>

class Database;
class QWidget;

// Printing a template or a table: laid out by core/report, then previewed or printed.
namespace PrintFormats {

enum class Output {
    BySettings, // [xsd] yl "T" prints directly, anything else previews
    Preview,
    Print,
};

// Loads the template of `code`, lays it out over `data` and previews or prints it. False with
// the reason (no row for the code, template missing or unreadable, printer failing); the
// caller decides what to show or fall back to. `printed`: whether it reached a printer (a
// preview closed without printing did not), the only case for "打印成功".
bool printWithCode(const Database &db, const QString &code, const ReportData &data, Output output,
                   QWidget *parent = nullptr, QString *error = nullptr, bool *printed = nullptr);
// The same for a template file given by path (the cash day book's fixed file).
bool printTemplate(const QString &path, const ReportData &data, Output output, QWidget *parent = nullptr,
                   QString *error = nullptr, const QString &title = QString(), bool *printed = nullptr);

} // namespace PrintFormats

// Shows the table in the preview, from which the user prints.
bool PrintDataSetAsTable(const QString &title, const QString &pageHeader, const QString &pageFooter,
                         const TablePrintData &data, int paperSize = 9, bool landscape = false,
                         int headerAlignment = 0, QWidget *parent = nullptr);

// The same for a grid's shown columns and rows.
bool PrintDataSetAsTable(const QString &title, const QString &pageHeader, const QString &pageFooter,
                         const TableSnapshot &snapshot, int paperSize = 9, bool landscape = false,
                         int headerAlignment = 0, QWidget *parent = nullptr);
