#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class Database;

// The goods sales ranking: the approved sales of a date range added up per goods item (code,
// name, barcode, model and unit as sold), then ranked on demand by quantity, amount or profit.
// Returns are not deducted: the ranking counts what was sold.
namespace SalesRanking {

struct Row
{
    QString code;    // SPBM, whole: it is the goods' key
    QString name;    // SPMC, cut to 20 GBK bytes
    QString barcode; // TXM, whole
    QString model;   // XH, 10 bytes
    QString unit;    // DW, 10 bytes
    double quantity = 0; // SXSL
    double amount = 0;   // SXJE
    double profit = 0;   // SXML
    int place = 0;       // MC; 0 until ranked
    int runOrder = 0;    // position after the run (goods-code order)
};

enum class By { Quantity, Amount, Profit };

struct Result
{
    bool ok = false;
    QString error;
    QVector<Row> rows; // in goods-code order, places empty
};

// Sums the approved sales lines of the whole days `from` to `to`, every sum quantised.
Result run(Database &db, const QDate &from, const QDate &to);

// Places 1..n by the chosen value, largest first, each row its own place; equal values go by
// goods code, then by the run's order. The rows end up ordered by place.
void rank(QVector<Row> &rows, By by);

// The list's fields in column order and one row's value of field `column` (the place is empty
// until ranked).
QStringList fields();
QVariant value(const Row &row, int column);

} // namespace SalesRanking
