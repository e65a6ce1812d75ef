#include "core/report/printformats.h"

#include "core/database.h"
#include "core/paths.h"
#include "core/report/reportengine.h"
#include "core/report/reportoutput.h"
#include "core/settings.h"

#include <QFileInfo>

namespace PrintFormats {

bool find(const Database &db, const QString &code, Format *format)
{
    // DM is a case-blind column, so "XSD" and "xsd" find the same row.
    const QVector<QSqlRecord> rows = db.rows(QStringLiteral("select DM, MC, DZ from GG_DJ where DM=?"), {code});
    if (rows.isEmpty())
        return false;
    format->code = rows.first().value(0).toString();
    format->name = rows.first().value(1).toString();
    format->file = rows.first().value(2).toString();
    return true;
}

QString templatePath(const QString &fileName)
{
    return Paths::resolve(QStringLiteral("PrintFormat\\") + fileName);
}

bool printWithCode(const Database &db, const QString &code, const ReportData &data, Output output, QWidget *parent,
                   QString *error)
{
    Format format;
    try {
        if (!find(db, code, &format)) {
            if (error)
                *error = QStringLiteral("没有找到打印格式：%1").arg(code);
            return false;
        }
    } catch (const DbError &e) {
        if (error)
            *error = e.text();
        return false;
    }
    if (format.file.trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("没有设置打印格式文件：%1").arg(format.name);
        return false;
    }
    return printTemplate(templatePath(format.file), data, output, parent, error, format.name);
}

bool printTemplate(const QString &path, const ReportData &data, Output output, QWidget *parent, QString *error,
                   const QString &title)
{
    Report::ReportTemplate tmpl;
    QString reason;
    if (!Report::ReportTemplate::load(path, &tmpl, &reason)) {
        if (error)
            *error = reason;
        return false;
    }
    Report::RenderedReport report = Report::ReportEngine::render(tmpl, data);
    report.title = title.isEmpty() ? QFileInfo(path).completeBaseName() : title;
    if (output == Output::BySettings)
        output = Settings::value(Settings::PrintWithoutPreview, QStringLiteral("F")) == QLatin1String("T")
                   ? Output::Print
                   : Output::Preview;
    if (output == Output::Preview)
        return ReportOutput::preview(report, parent, error);
    return ReportOutput::print(report, error, parent);
}

} // namespace PrintFormats
