#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

class Database;

// One line of a user's barcode label list (BM_TXM). Codes, names and barcodes are kept whole:
// they are keys and values written back.
struct LabelLine
{
    QString code;    // SPBM
    QString name;    // SPMC
    QString model;   // TXH
    int copies = 0;  // SL
    QVariant retail; // LSJ
    QVariant price1; // SJ1
    QString barcode; // TXM
};

// The label list of each user and the goods it takes its lines from. Every call throws DbError.
namespace LabelList {

struct Goods
{
    QString code, name, model;
    QVariant retail, price1;
    QString barcode;
};

// The user's lines in their order.
QVector<LabelLine> load(const Database &db, const QString &user);
// Goods whose code is `text` exactly or whose pinyin initials contain it, by category and code.
QVector<Goods> findGoods(const Database &db, const QString &text);
// A line for goods entered by code: copies = the goods' stock total rounded, at least 1.
LabelLine lineFor(const Database &db, const Goods &goods);
// Stock total rounded half to even on its decimal value (7.5 gives 8, 6.5 gives 6).
int roundedCount(double total);
// One line per goods with stock rows, of the category (and those beneath it; "%" for all), by
// category and code; copies = the rounded stock total, which may be 0 or negative.
QVector<LabelLine> stockLines(const Database &db, const QString &category);
// Writes the barcode into the goods record at once, outside any transaction.
void writeBarcode(const Database &db, const QString &code, const QString &barcode);
// Replaces the user's saved list by `lines`, numbered 1, 2, 3 … in their order, in one transaction.
void save(Database &db, const QString &user, const QVector<LabelLine> &lines);
// The labels to print: `copies` times each line with copies above 0, in list order, as records of
// the BM_TXM fields.
QVector<QVariantMap> labels(const QString &user, const QVector<LabelLine> &lines);

} // namespace LabelList
