#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class Database;

// The stock alarm: goods with a minimum stock whose stock total has fallen below it.
namespace StockAlarm {

struct Line
{
    QString code;      // SPBM, whole: the stock rows are matched by it
    QString name;      // SPMC, 50 bytes
    QString model;     // XH, 5 bytes
    QString unit;      // DW, 5 bytes
    QString attribute; // SCCJ, 15 bytes
    double minimum = 0;  // KCXX
    double quantity = 0; // KCSL, 0 without a stock row
};

struct Result
{
    bool ok = true;
    QString error;
    QVector<Line> lines; // in goods-code order, only those below their minimum
};

// `category` "%" (the root) covers every goods with a category; otherwise the goods whose
// category code begins with it. Goods without a category are never listed.
Result run(const Database &db, const QString &category = QStringLiteral("%"));

QStringList fields();
QVariant value(const Line &line, int column);

} // namespace StockAlarm

// The expiry alarm: stock batches with a quantity that expire within some days, or have expired.
namespace ExpiryAlarm {

struct Result
{
    bool ok = true;
    QString error;
    QVector<QVariantList> rows; // one value per field, in goods-code order
};

// "'text' 不是有效的整数！" unless `text` is a whole number.
bool parseDays(const QString &text, int *days, QString *error);
// Not yet expired: expiry from `today` to `today` + `days`, both whole days; expired: up to and
// including `today`. A batch expiring today is in both.
Result run(const Database &db, const QDate &today, int days, bool expired);

QStringList fields(); // BM MC TXM XH DW SCCJ YXQZ KCSL LSJ LB BZ

} // namespace ExpiryAlarm

// The stock detail summary: stock quantity and value per goods category, other attribute or remark.
namespace StockDetailSummary {

enum class Grouping { Category, Attribute, Remark };

struct Line
{
    QString group; // MC: "code:name" by category; the attribute or remark otherwise ("" for none)
    double quantity = 0; // ZSL
    double value = 0;    // ZJE
};

struct Result
{
    bool ok = true;
    QString error;
    QVector<Line> lines; // by group
};

// "按类别", "按其他属性", "按备注".
QStringList choices();
// The grouping of a choice text; false for any other text.
bool groupingOf(const QString &choice, Grouping *grouping);
Result run(const Database &db, Grouping grouping);

QStringList fields(); // MC ZSL ZJE
QVariant value(const Line &line, int column);

} // namespace StockDetailSummary
