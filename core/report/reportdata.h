#pragma once

#include <QSqlRecord>
#include <QStringList>
#include <QString>
#include <QVariantMap>
#include <QVector>

class Database;

// What a template prints: the document header, its lines, the company record and named
// variables. Field names are matched without regard to case.
struct ReportData
{
    QVariantMap header;
    QVector<QVariantMap> lines;
    QVariantMap company;
    QVariantMap variables;

    static QVariantMap fromRecord(const QSqlRecord &record);
    // Takes `fields` (any case) out of the header and every line, so that no template, whatever
    // it names, prints what the user may not see.
    void withhold(const QStringList &fields);
    // The first row of BM_GSXX (empty when there is none).
    static QVariantMap companyRecord(const Database &db);
};

namespace Report {

// Evaluates the [expressions] of an object's text for one place in the printout.
//   [NAME]           variable, then current line, then header, then company
//   [header.NAME] [line.NAME] [company.NAME] [var.NAME]
//   [SUM(NAME)]      sum over all lines   [COUNT]  number of lines   [LINE]  line number
//   [DATE] [TIME]    today and now        [PAGE] or [PAGE#]  page   [PAGES] or [TOTALPAGES#]
class ExpressionContext
{
public:
    const ReportData *data = nullptr;
    int line = -1; // index into data->lines, -1 outside the detail
    int page = 0;  // 1-based
    int pages = 0;
    bool designMode = false; // unknown names show as "[NAME]" instead of nothing

    QVariant value(const QString &expression, bool *known = nullptr) const;
    // Replaces every [expression] in `text`; `format` applies to numbers and dates.
    QString expand(const QString &text, const QString &format = QString()) const;
    // The expressions inside [brackets] of a text, in order.
    static QStringList expressions(const QString &text);
};

// A value as text: numbers by "0.00"-style formats (grouping with ","), dates by Qt date
// formats ("yyyy-MM-dd"); numbers without a format in plain decimal text.
QString formatValue(const QVariant &value, const QString &format);

} // namespace Report
