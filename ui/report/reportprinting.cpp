/*
 * Links laid-out reports to ReportOutput. Templates come either by report code from the database
 * or by file path. Both printWithCode and printTemplate first clear `printed`, lay the report out
 * and, only if that succeeds, pass it to output. output picks preview or direct print, resolving
 * BySettings from a stored setting. The table overloads of PrintDataSetAsTable fill a
 * TablePrintJob and always open the preview.
 */
#include "ui/report/reportprinting.h"

#include "core/settings.h"
#include "ui/report/reportoutput.h"

namespace PrintFormats {

namespace {

bool output(const Report::RenderedReport &report, Output output, QWidget *parent, QString *error, bool *printed)
{
    // Cleared first so every early return leaves a defined false.
    if (printed)
        *printed = false;
    if (output == Output::BySettings)
        output = Settings::value(Settings::PrintWithoutPreview, QStringLiteral("F")) == QLatin1String("T")
                   ? Output::Print
                   : Output::Preview;
    if (output == Output::Preview)
        return ReportOutput::preview(report, parent, error, printed);
    const bool done = ReportOutput::print(report, error, parent);
    // A direct print counts as printed exactly when it succeeded; a cancelled or failed print
    // leaves false.
    if (printed)
        *printed = done;
    return done;
}

} // namespace

bool printWithCode(const Database &db, const QString &code, const ReportData &data, Output out, QWidget *parent,
                   QString *error, bool *printed)
{
    if (printed)
        *printed = false;
    Report::RenderedReport report;
    // The && short-circuits: if layout fails, `error` carries the layout reason and no output is
    // attempted, so `printed` stays false.
    return layOutCode(db, code, data, &report, error) && output(report, out, parent, error, printed);
}

bool printTemplate(const QString &path, const ReportData &data, Output out, QWidget *parent, QString *error,
                   const QString &title, bool *printed)
{
    if (printed)
        *printed = false;
    Report::RenderedReport report;
    return layOut(path, data, &report, error, title) && output(report, out, parent, error, printed);
}

} // namespace PrintFormats

bool PrintDataSetAsTable(const QString &title, const QString &pageHeader, const QString &pageFooter,
                         const TablePrintData &data, int paperSize, bool landscape, int headerAlignment,
                         QWidget *parent)
{
    TablePrintJob job;
    job.title = title;
    job.pageHeader = pageHeader;
    job.pageFooter = pageFooter;
    job.data = data;
    job.paperSize = paperSize;
    job.landscape = landscape;
    job.headerAlignment = headerAlignment;
    return ReportOutput::preview(TablePrint::render(job), parent);
}

bool PrintDataSetAsTable(const QString &title, const QString &pageHeader, const QString &pageFooter,
                         const TableSnapshot &snapshot, int paperSize, bool landscape, int headerAlignment,
                         QWidget *parent)
{
    // Converts the grid snapshot into table data and reuses the overload above, so both share the
    // same job setup and preview.
    return PrintDataSetAsTable(title, pageHeader, pageFooter, TablePrint::fromSnapshot(snapshot), paperSize,
                               landscape, headerAlignment, parent);
}
