#pragma once

#include "core/gridcolumn.h"
#include "core/rights.h"
#include "rules/reports/reportrun.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

class Database;

// One choice of a criterion's combo box and the condition it adds; "全部" adds none.
struct ReportChoice
{
    QString text;
    QString condition;
    QVariantList values;
};

// A combo box of the criteria panel, behind its label; its first choice is the initial one.
struct ReportCriterion
{
    QString label;
    QVector<ReportChoice> choices;
};

// One entry of the quick filter's field choice and the fields it searches.
struct ReportFilterChoice
{
    QString text;
    QStringList fields;
};

// What one query window of the report pattern is: its statement, criteria, columns, quick
// filter, print codes, cost columns and the document its rows open. The windows and the front
// counter's day queries are built from these.
struct ReportDefinition
{
    QString name;            // the window's object name ("bbxsd")
    QString caption;
    QString menuId;          // main-menu item that opens the window
    QString select;          // statement up to its conditions
    QString dateColumn;      // the document date the range applies to
    QVector<ReportChoice> fixedConditions;
    QVector<ReportCriterion> criteria;
    QString ordering;        // "%1" stands for the database's insertion order
    QVector<GridColumn> columns; // in order; FooterKind::Sum marks a summed column
    QStringList approvalColumns; // flag columns shown as "已审核" / "未审核"
    // One entry: the fields the filter always searches (no field choice shown).
    QVector<ReportFilterChoice> filterChoices;
    QString printCode;
    QString designCode;
    QString documentMenuId;  // main-menu item of the document window a double-click opens
    QString firstFooter;     // column 0's footer before the first run
    QStringList costColumns; // hidden without the cost right
    Rights::Copy costRights = Rights::Copy::AtLogin;
    QStringList priceColumns; // shown in the configured price format
    // The dates are today's, taken at each run, and not shown.
    bool todayOnly = false;
    // Export, design and print are offered.
    bool offersOutput = true;

    bool hasFieldChoice() const { return filterChoices.size() > 1; }
    // The statement for the whole days `from` to `to` with choice `choices[i]` of criterion i
    // (a missing or out-of-range index counts as the first choice).
    ReportQuery query(const Database &db, const QDate &from, const QDate &to, const QVector<int> &choices = {}) const;
    // Runs the query, names its columns as `columns` spell the fields and shows approval flags as their text.
    ReportResult run(Database &db, const QDate &from, const QDate &to, const QVector<int> &choices = {}) const;
    // The fields the quick filter searches under field choice `choice`.
    QStringList filterFields(int choice = 0) const;
};

namespace ReportTexts {

// "合计:(" n "条)": the count footer after a run.
QString countFooter(int rows);
// "已审核" for the flag "T", "未审核" for anything else, empty and missing included.
QString approvalText(QStringView flag);

// The audit combo "审核状态：" and the debt combo "收款状态：" of the document queries, and the
// debt combo of the line queries (on the header `z`).
ReportCriterion auditCriterion();
ReportCriterion debtCriterion();
ReportCriterion lineDebtCriterion();

} // namespace ReportTexts
