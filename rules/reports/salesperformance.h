#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <optional>

class Database;

// The sales performance summary and its commission detail: per handler (JBR of the header) the
// approved sales and sales returns of a date range, the net quantity and amount, and the
// commission from the goods' current settings (TSL per unit, TJE a share of the amount). Lines
// whose goods are no longer in the goods table keep their quantities and amounts and earn no
// commission.
namespace SalesPerformance {

// A figure that no statement filled stays empty.
using Figure = std::optional<double>;

struct HandlerRow
{
    QString handler; // MC, whole: the merge key and the detail's handler
    Figure salesQuantity, salesAmount;    // XSSL, XSJE
    Figure returnQuantity, returnAmount;  // THSL, THJE
    Figure netQuantity, netAmount;        // SJSL, SJJE
    Figure quantityCommission, amountCommission, commission; // TC_SL, TC_JE, HJ
};

struct Summary
{
    bool ok = false;
    QString error;
    QVector<HandlerRow> rows; // ordered by handler name
};

// Runs the summary over the whole days `from` to `to`.
Summary summarise(Database &db, const QDate &from, const QDate &to);
QStringList summaryFields();
QVariant summaryValue(const HandlerRow &row, int column);

struct DetailRow
{
    int sort = 0;  // 1 sales, 2 return, 0 the total row
    QDate date;    // RQ, the day only; none on the total row
    QString kind;  // LX
    QString number, code, name, model, unit, attribute; // ID, SPBM, SPMC (30), XH (5), DW (5), SCCJ (10)
    Figure quantity, price, amount, margin;             // SL, DJ, JE, LR
    Figure unitRate, amountRate;                        // TSL, TJE
    Figure quantityCommission, amountCommission, commission; // ZTSL, ZTJE, HJ
};

struct Detail
{
    bool ok = false;
    QString error;
    QVector<DetailRow> rows; // the total row first, then by date, sales before returns, number
};

// The lines behind one handler's figures over the whole days `from` to `to`.
Detail detail(Database &db, const QString &handler, const QDate &from, const QDate &to);
QStringList detailFields(); // SORT first
QVariant detailValue(const DetailRow &row, int column);

} // namespace SalesPerformance
