/*
 * Builds the data a template prints and evaluates the bracketed expressions in its texts.
 * fromRecord stores field names in upper case. withhold strips named fields from the header and
 * lines, and companyRecord reads the company row. ExpressionContext::value resolves one
 * expression: first fixed keywords, then SUM, then a scoped or unscoped field lookup. expand walks
 * a text and replaces each bracket with formatValue of its value. formatValue chooses by the
 * value's type among number, day-number date, date and string formatting.
 */
#include "core/report/reportdata.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/decimal.h"
#include "core/values.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSqlField>

QVariantMap ReportData::fromRecord(const QSqlRecord &record)
{
    QVariantMap map;
    // Keys are upper-cased; lookup tries this form second, right after the exact name.
    for (int i = 0; i < record.count(); ++i)
        map.insert(record.fieldName(i).toUpper(), record.value(i));
    return map;
}

void ReportData::withhold(const QStringList &fields)
{
    if (fields.isEmpty())
        return;
    auto strip = [&fields](QVariantMap &map) {
        for (auto i = map.begin(); i != map.end();) {
            // Matching ignores case, so withholding "price" also removes "PRICE". The company map
            // and the variables are left untouched.
            if (fields.contains(i.key(), Qt::CaseInsensitive))
                i = map.erase(i);
            else
                ++i;
        }
    };
    strip(header);
    for (QVariantMap &line : lines)
        strip(line);
}

QVariantMap ReportData::companyRecord(const Database &db)
{
    const QVector<QSqlRecord> rows = db.rows(QStringLiteral("select * from BM_GSXX"));
    // With no row the map is empty, so every [company.X] resolves as unknown.
    return rows.isEmpty() ? QVariantMap() : fromRecord(rows.first());
}

namespace Report {

namespace {

bool lookup(const QVariantMap &map, const QString &name, QVariant *out)
{
    // Three tries, cheapest first: the exact key, the upper-cased key (as fromRecord stores it),
    // then a linear case-blind scan. When several keys differ only by case, the scan takes the
    // first in map order.
    auto it = map.constFind(name);
    if (it == map.constEnd())
        it = map.constFind(name.toUpper());
    if (it == map.constEnd()) {
        for (auto i = map.constBegin(); i != map.constEnd(); ++i) {
            if (i.key().compare(name, Qt::CaseInsensitive) == 0) {
                it = i;
                break;
            }
        }
    }
    if (it == map.constEnd())
        return false;
    *out = it.value();
    return true;
}

bool isDateFormat(const QString &format)
{
    // Any of these letters makes a format a date format. "0.00" and "#,##0" count as numeric,
    // while "yyyy" or a lone "d" counts as a date.
    return format.contains(QLatin1Char('y')) || format.contains(QLatin1Char('d'))
        || format.contains(QLatin1Char('M')) || format.contains(QLatin1Char('H'))
        || format.contains(QLatin1Char('m')) || format.contains(QLatin1Char('s'));
}

QString formatNumber(double value, const QString &format)
{
    // Only the run right after the first dot counts: "#,##0.0#" gives one required and one
    // optional place.
    const int dot = format.indexOf(QLatin1Char('.'));
    int decimals = 0;
    int optional = 0;
    if (dot >= 0) {
        for (int i = dot + 1; i < format.size(); ++i) {
            if (format.at(i) == QLatin1Char('0'))
                ++decimals;
            else if (format.at(i) == QLatin1Char('#'))
                ++optional;
            else
                break;
        }
    }
    // Rounded to all places first, then optional places are trimmed: 3.10 with "0.0#" gives
    // "3.10", then "3.1".
    QString text = Decimal::toFixed(value, decimals + optional);
    // Optional places ("0.##") drop their trailing zeros.
    if (optional > 0) {
        int keep = text.size();
        int cut = 0;
        // Stops at a non-zero digit or after `optional` characters, so required zeros stay. If
        // every decimal goes, the dot goes too: 5 with "0.##" gives "5.00", then "5".
        while (cut < optional && text.at(keep - 1) == QLatin1Char('0')) {
            --keep;
            ++cut;
        }
        text.truncate(keep);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // Grouping touches only the integer part, with the sign set aside. For -1234567.5, commas go
    // in at 4 and then 1, giving "-1,234,567.5"; the test i > 0 keeps a comma from leading.
    if (format.contains(QLatin1Char(','))) {
        const bool negative = text.startsWith(QLatin1Char('-'));
        if (negative)
            text.remove(0, 1);
        const int point = text.indexOf(QLatin1Char('.'));
        int intEnd = point < 0 ? text.size() : point;
        for (int i = intEnd - 3; i > 0; i -= 3)
            text.insert(i, QLatin1Char(','));
        if (negative)
            text.prepend(QLatin1Char('-'));
    }
    return text;
}

} // namespace

QString formatValue(const QVariant &value, const QString &format)
{
    // Null or invalid values print as nothing, whatever the format.
    if (!value.isValid() || value.isNull())
        return QString();
    if (Values::isNumber(value)) {
        if (format.isEmpty())
            return Decimal::toText(value.toDouble());
        // A date held as a day number (days since 1899-12-30), as the cash day book passes it.
        if (isDateFormat(format))
            return QDate(1899, 12, 30).addDays(qint64(value.toDouble())).startOfDay().toString(format);
        return formatNumber(value.toDouble(), format);
    }
    if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime) {
        const QDateTime moment = value.typeId() == QMetaType::QDate ? value.toDate().startOfDay()
                                                                    : value.toDateTime();
        // Without a date format, a date value prints as a full timestamp; a number format given
        // for a date is ignored.
        return moment.toString(format.isEmpty() || !isDateFormat(format) ? QStringLiteral("yyyy-MM-dd HH:mm:ss")
                                                                        : format);
    }
    const QString text = value.toString();
    if (!format.isEmpty()) {
        if (isDateFormat(format)) {
            // A string is parsed only when a format asks for it; if parsing fails, the text prints
            // unchanged.
            const QDateTime moment = Database::toDateTime(text);
            if (moment.isValid())
                return moment.toString(format);
        } else {
            bool ok = false;
            const double number = text.trimmed().toDouble(&ok);
            if (ok)
                return formatNumber(number, format);
        }
    }
    return text;
}

QVariant ExpressionContext::value(const QString &expression, bool *known) const
{
    if (known)
        *known = true;
    // Keywords are matched case-blind and before any data lookup, so a field named PAGE or DATE
    // can only be reached through a scope.
    const QString e = expression.trimmed();
    const QString upper = e.toUpper();
    if (upper == QLatin1String("PAGE") || upper == QLatin1String("PAGE#"))
        return page;
    if (upper == QLatin1String("PAGES") || upper == QLatin1String("TOTALPAGES#"))
        return pages;
    if (upper == QLatin1String("DATE"))
        return Clock::today();
    if (upper == QLatin1String("TIME"))
        return Clock::now().time().toString(QStringLiteral("HH:mm:ss"));
    if (upper == QLatin1String("LINE") || upper == QLatin1String("LINE#"))
        return line >= 0 ? QVariant(line + 1) : QVariant();
    if (upper == QLatin1String("COUNT") || upper == QLatin1String("COUNT()"))
        return data ? data->lines.size() : 0;
    static const QRegularExpression sumPattern(QStringLiteral("^SUM\\s*\\(\\s*([^)]+?)\\s*\\)$"),
                                               QRegularExpression::CaseInsensitiveOption);
    // The pattern trims SUM's argument, which is then looked up case-blind in each line; lines
    // without the field add nothing. Each running total passes through Decimal::quantize. With no
    // data, the total is a known 0.
    const QRegularExpressionMatch sum = sumPattern.match(e);
    if (sum.hasMatch()) {
        double total = 0;
        if (data) {
            try {
                for (const QVariantMap &row : data->lines) {
                    QVariant v;
                    if (lookup(row, sum.captured(1), &v))
                        total = Decimal::quantize(total + Database::toNumber(v));
                }
            } catch (const Decimal::RangeError &e) {
                return e.text(); // printed in place of a wrong total
            }
        }
        return total;
    }
    // Without data, only keywords and SUM resolve; every other name is unknown.
    if (!data) {
        if (known)
            *known = false;
        return {};
    }
    QVariant v;
    const int dot = e.indexOf(QLatin1Char('.'));
    // A dot after the first character marks a scope. An unrecognised scope such as "x.Y" is not
    // retried as a plain name, while ".NAME" (dot at position 0) is looked up whole.
    if (dot > 0) {
        const QString scope = e.left(dot).toLower();
        const QString name = e.mid(dot + 1);
        bool found = false;
        if (scope == QLatin1String("header"))
            found = lookup(data->header, name, &v);
        else if (scope == QLatin1String("line"))
            found = line >= 0 && line < data->lines.size() && lookup(data->lines.at(line), name, &v);
        else if (scope == QLatin1String("company"))
            found = lookup(data->company, name, &v);
        else if (scope == QLatin1String("var"))
            found = lookup(data->variables, name, &v);
        if (found)
            return v;
    } else {
        // Unscoped names search variables, the current line, the header, then the company, so a
        // variable hides a field of the same name.
        if (lookup(data->variables, e, &v))
            return v;
        if (line >= 0 && line < data->lines.size() && lookup(data->lines.at(line), e, &v))
            return v;
        if (lookup(data->header, e, &v))
            return v;
        if (lookup(data->company, e, &v))
            return v;
    }
    if (known)
        *known = false;
    return {};
}

QString ExpressionContext::expand(const QString &text, const QString &format) const
{
    QString out;
    int i = 0;
    while (i < text.size()) {
        // Brackets do not nest: the first ']' after '[' closes it, so "[a[b]" evaluates "a[b". An
        // unclosed '[' copies the rest of the text literally.
        const int open = text.indexOf(QLatin1Char('['), i);
        if (open < 0) {
            out += text.mid(i);
            break;
        }
        const int close = text.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0) {
            out += text.mid(i);
            break;
        }
        out += text.mid(i, open - i);
        const QString expression = text.mid(open + 1, close - open - 1);
        bool known = false;
        const QVariant v = value(expression, &known);
        // Unknown expressions vanish in print but stay as written in design mode; a known null
        // value prints empty.
        if (known)
            out += formatValue(v, format);
        else if (designMode)
            out += text.mid(open, close - open + 1);
        i = close + 1;
    }
    return out;
}

QStringList ExpressionContext::expressions(const QString &text)
{
    QStringList list;
    // Unlike expand, this pattern allows no '[' inside, so "[a[b]" yields "b" here while expand
    // evaluates "a[b".
    static const QRegularExpression pattern(QStringLiteral("\\[([^\\[\\]]*)\\]"));
    auto it = pattern.globalMatch(text);
    while (it.hasNext())
        list << it.next().captured(1);
    return list;
}

} // namespace Report
