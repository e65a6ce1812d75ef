#pragma once

#include "core/report/renderedreport.h"
#include "core/report/reportdata.h"

#include <QString>

class Database;

// Print codes: GG_DJ names the template file inside PrintFormat/.
namespace PrintFormats {

struct Format
{
    QString code;
    QString name;
    QString file; // DZ, without folder
};

// The GG_DJ row of `code`, matched without regard to case. False when there is none.
bool find(const Database &db, const QString &code, Format *format);
// The one way from a print format's file name (GG_DJ's DZ) to its file: program folder +
// "PrintFormat\" + the name. Only a plain file name is taken; a name with a folder part ("..",
// an absolute path, any separator), or whose file is a link that leads out of PrintFormat/, is
// refused: the result is empty and `error` says why.
QString templatePath(const QString &fileName, QString *error = nullptr);
// Why `fileName` cannot name a print format's file (templatePath's refusal), or empty when it
// can. An empty name is no file at all and passes.
QString fileNameRefusal(const QString &fileName);

// Loads the template file at `path` and lays it out over `data`, titled `title` (empty: the
// file's base name). False with the reason when the template is missing or unreadable.
bool layOut(const QString &path, const ReportData &data, Report::RenderedReport *report, QString *error = nullptr,
            const QString &title = QString());
// The same for the template of `code`, titled with its print format's name. False with the
// reason (no row for the code, no file set, template missing or unreadable).
bool layOutCode(const Database &db, const QString &code, const ReportData &data, Report::RenderedReport *report,
                QString *error = nullptr);

} // namespace PrintFormats
