#pragma once

#include "core/report/reportdata.h"

#include <QString>

class Database;
class QWidget;

// Printing with a print code: GG_DJ names the template file inside PrintFormat/.
namespace PrintFormats {

struct Format
{
    QString code;
    QString name;
    QString file; // DZ, without folder
};

// The GG_DJ row of `code`, matched without regard to case. False when there is none.
bool find(const Database &db, const QString &code, Format *format);
// Program folder + "PrintFormat\" + file name.
QString templatePath(const QString &fileName);

enum class Output {
    BySettings, // [xsd] yl "T" prints directly, anything else previews
    Preview,
    Print,
};

// Loads the template of `code`, lays it out over `data` and previews or prints it. False with
// the reason (no row for the code, template missing or unreadable, printer failing); the
// caller decides what to show or fall back to.
bool printWithCode(const Database &db, const QString &code, const ReportData &data, Output output,
                   QWidget *parent = nullptr, QString *error = nullptr);
// The same for a template file given by path (the cash day book's fixed file).
bool printTemplate(const QString &path, const ReportData &data, Output output, QWidget *parent = nullptr,
                   QString *error = nullptr, const QString &title = QString());

} // namespace PrintFormats
