/*
 * Turns a ReportDefinition into a ReportQuery, runs it through ReportRun and fixes up the rows'
 * column names and approval flags, and supplies the shared footer text, flag text and standard
 * criteria. The query puts the date range first, then the fixed conditions, then one condition per
 * chosen criterion, so the bound values follow that same order.
 */
#include "rules/reports/reportdefinition.h"

#include "core/database.h"

ReportQuery ReportDefinition::query(const Database &db, const QDate &from, const QDate &to,
                                    const QVector<int> &choices) const
{
    ReportQuery q(select);
    // This is called before any where, so the range's two values come first among the bound
    // values.
    q.dateRange(dateColumn, from, to);
    for (const ReportChoice &c : fixedConditions)
        q.where(c.condition, c.values);
    for (int i = 0; i < criteria.size(); ++i) {
        const QVector<ReportChoice> &list = criteria.at(i).choices;
        // A missing entry counts as choice 0. Index 0, the initial choice, and any index past the
        // list add nothing; e.g. choice 2 of auditCriterion adds SH=? bound to "T".
        const int chosen = choices.value(i, 0);
        if (chosen <= 0 || chosen >= list.size())
            continue;
        const ReportChoice &c = list.at(chosen);
        if (!c.condition.isEmpty())
            q.where(c.condition, c.values);
    }
    // Only an ordering holding %1 is substituted, using the database's insertion-order expression.
    q.orderBy(ordering.contains(QLatin1String("%1")) ? ordering.arg(db.insertionOrder()) : ordering);
    return q;
}

ReportResult ReportDefinition::run(Database &db, const QDate &from, const QDate &to, const QVector<int> &choices) const
{
    return ReportRun::run(db, query(db, from, to, choices), [this](ReportTable &table) {
        // The window's fields as this definition spells them: the server gives every column name
        // in lower case.
        for (const GridColumn &c : columns) {
            // columnOf ignores case, so the lower-case name the server gives is found and replaced
            // by the definition's spelling; fields the query does not return are skipped.
            const int column = table.columnOf(c.field);
            if (column >= 0)
                table.renameColumn(column, c.field);
        }
        for (const QString &field : approvalColumns) {
            const int column = table.columnOf(field);
            // Every row's flag in this column is replaced by its display text.
            if (column >= 0)
                table.mapText(column, [](const QString &flag) { return ReportTexts::approvalText(flag); });
        }
    });
}

QStringList ReportDefinition::filterFields(int choice) const
{
    if (filterChoices.isEmpty())
        return {};
    // An out-of-range choice falls back to the first entry.
    return filterChoices.value(choice, filterChoices.first()).fields;
}

namespace ReportTexts {

QString countFooter(int rows)
{
    return QStringLiteral("合计:(%1条)").arg(rows);
}

QString approvalText(QStringView flag)
{
    // The comparison ignores case, so "t" counts as approved too.
    return flag.compare(u"T", Qt::CaseInsensitive) == 0 ? QStringLiteral("已审核") : QStringLiteral("未审核");
}

ReportCriterion auditCriterion()
{
    // A missing or empty flag is an unapproved document, as its row shows it.
    const QVariantList approved{QStringLiteral("T")};
    // Both conditions bind the same single value.
    return {QStringLiteral("审核状态："),
            {{QStringLiteral("全部"), {}, {}},
             {QStringLiteral("未审核"), QStringLiteral("(SH is null or SH<>?)"), approved},
             {QStringLiteral("已审核"), QStringLiteral("SH=?"), approved}}};
}

ReportCriterion debtCriterion()
{
    return {QStringLiteral("收款状态："),
            {{QStringLiteral("全部"), {}, {}},
             {QStringLiteral("欠款单据"), QStringLiteral("QK>0"), {}},
             {QStringLiteral("未欠款单据"), QStringLiteral("QK<=0"), {}}}};
}

ReportCriterion lineDebtCriterion()
{
    // Unlike debtCriterion, these conditions test the header z's QK against zero with <> and =, so
    // a negative QK counts as a debt document here.
    return {QStringLiteral("收款状态："),
            {{QStringLiteral("全部"), {}, {}},
             {QStringLiteral("欠款单据"), QStringLiteral("z.QK<>0"), {}},
             {QStringLiteral("未欠款单据"), QStringLiteral("z.QK=0"), {}}}};
}

} // namespace ReportTexts
