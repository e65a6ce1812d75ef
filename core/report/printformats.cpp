/*
 * Maps a print code to its template file and lays that template out over report data. layOutCode
 * runs the steps in order: it finds the GG_DJ row, checks that a file name is set, and turns the
 * name into a path through templatePath. It then passes that path to layOut, which loads the
 * template and renders it. templatePath refuses any name that fileNameRefusal rejects. Each step
 * reports failure through the optional error string and returns false or an empty path, so later
 * steps never run on a bad input.
 */
#include "core/report/printformats.h"

#include "core/database.h"
#include "core/paths.h"
#include "core/report/reportengine.h"

#include <QFileInfo>

namespace PrintFormats {

namespace {

// This only puts the folder in front of the name and checks nothing, so callers must pass a name
// that fileNameRefusal accepts.
QString inFolder(const QString &fileName)
{
    return Paths::resolve(QStringLiteral("PrintFormat\\") + fileName);
}

} // namespace

bool find(const Database &db, const QString &code, Format *format)
{
    // DM is a case-blind column, so "XSD" and "xsd" find the same row.
    const QVector<QSqlRecord> rows = db.rows(QStringLiteral("select DM, MC, DZ from GG_DJ where DM=?"), {code});
    if (rows.isEmpty())
        return false;
    // Columns come back in select order (0 code, 1 name, 2 file name), and when more than one row
    // matches, the first is taken.
    format->code = rows.first().value(0).toString();
    format->name = rows.first().value(1).toString();
    format->file = rows.first().value(2).toString();
    return true;
}

QString fileNameRefusal(const QString &fileName)
{
    // An empty name passes here; templatePath is what turns it into a refusal.
    if (fileName.isEmpty())
        return QString();
    // Both separators: the stored names come from Windows too, and resolve() turns '\' into '/'.
    if (fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')) || fileName == QLatin1String(".")
        || fileName == QLatin1String("..") || fileName.contains(QChar::Null))
        return QStringLiteral("打印格式文件“%1”不是文件名：只能填写 PrintFormat 文件夹中的文件名，不能含路径。").arg(fileName);
    const QString folder = Paths::printFormatFolder();
    const QString path = inFolder(fileName);
    const QFileInfo file(path);
    // A link may point to another template of the folder, never out of it: the designer saves
    // through it and a print reads through it.
    if ((file.exists() || file.isSymLink()) && !Paths::isInside(path, folder))
        return QStringLiteral("打印格式文件“%1”指向 PrintFormat 文件夹以外，不能使用。").arg(fileName);
    return QString();
}

QString templatePath(const QString &fileName, QString *error)
{
    QString refusal = fileNameRefusal(fileName);
    // Only an empty name reaches this with no refusal; both refusals return an empty path, which
    // callers test.
    if (refusal.isEmpty() && fileName.isEmpty())
        refusal = QStringLiteral("没有设置打印格式文件。");
    if (!refusal.isEmpty()) {
        if (error)
            *error = refusal;
        return QString();
    }
    return inFolder(fileName);
}

bool layOutCode(const Database &db, const QString &code, const ReportData &data, Report::RenderedReport *report,
                QString *error)
{
    Format format;
    // Only the database lookup is guarded, and a DbError becomes the error text.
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
    // Trimmed, so a name of only spaces counts as unset; templatePath still checks the untrimmed
    // name.
    if (format.file.trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("没有设置打印格式文件：%1").arg(format.name);
        return false;
    }
    const QString path = templatePath(format.file, error);
    if (path.isEmpty())
        return false;
    return layOut(path, data, report, error, format.name);
}

bool layOut(const QString &path, const ReportData &data, Report::RenderedReport *report, QString *error,
            const QString &title)
{
    Report::ReportTemplate tmpl;
    QString reason;
    if (!Report::ReportTemplate::load(path, &tmpl, &reason)) {
        if (error)
            *error = reason;
        return false;
    }
    *report = Report::ReportEngine::render(tmpl, data);
    // Without a title, the file's base name names the report: "xsd.v2.rpt" gives "xsd.v2".
    report->title = title.isEmpty() ? QFileInfo(path).completeBaseName() : title;
    return true;
}

} // namespace PrintFormats
