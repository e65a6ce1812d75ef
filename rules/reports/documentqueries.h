#pragma once

#include "rules/reports/reportdefinition.h"

// The document queries: the header rows of one document kind each for a date range (sales,
// purchase receipts and returns, sales returns, payments, receipts, other income, expenses,
// stocktakes, recharges and points redemptions), and the line queries: the lines of approved
// documents of one kind (sales, sales returns, purchase receipts and returns, payments and
// receipts).
namespace DocumentQueries {

const QVector<ReportDefinition> &all();
// By window name ("bbxsd"), or null.
const ReportDefinition *find(const QString &name);

} // namespace DocumentQueries

namespace LineQueries {

const QVector<ReportDefinition> &all();
const ReportDefinition *find(const QString &name);

} // namespace LineQueries

// The front counter's day queries: today's sales of every till and user, and the lines of
// today's approved sales; no output, no cost or margin for anyone, no document menu.
namespace CounterQueries {

ReportDefinition daySales();
ReportDefinition dayLines();

} // namespace CounterQueries
