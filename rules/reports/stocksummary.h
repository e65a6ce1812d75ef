#pragma once

#include "core/rowreader.h"
#include "rules/reports/groupedsums.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <optional>

class Database;

// The purchase, sales and stock summary: per goods item the quantity before a date range, the
// quantities in and out during it and what is left at its end, counted from approved purchase
// receipts and returns, sales and sales returns and stocktakes (not from the stock table),
// optionally for one goods category and the categories whose code begins with it.
class StockSummary
{
public:
    using Figure = std::optional<double>;

    struct Line
    {
        QString code;      // SPBM, whole: lines and goods are found by it
        QString name;      // SPMC, 20 GBK bytes
        QString model;     // XH, 5 bytes
        QString attribute; // SCCJ, 10 bytes
        Figure opening, in, out, closing; // QCSL, RKSL, CKSL, JCSL
        QString note;      // BZ, 20 bytes, so the deleted-goods note shows whole
        bool totals = false; // the "合  计" line, which carries no quantities
    };

    // "该商品可能已删除！": the goods code is no longer in the goods table.
    static QString deletedNote();
    // The opening range starts on this day.
    static QDate firstDay();

    // `category` empty: every goods item; otherwise the category code (taken literally).
    explicit StockSummary(QString category = QString());

    // Builds the list for the whole days `from` to `to`. False with the database's text in
    // error(); the list is then empty. `step` (when given) is called as each statement is done.
    bool run(Database &db, const QDate &from, const QDate &to, const std::function<void()> &step = {});
    QString error() const { return m_error; }

    // Adds the approved quantities of the whole days `from` to `to` into the list, making a line
    // for each goods code not yet in it. Throws DbError.
    void calculate(Database &db, const QDate &from, const QDate &to, const std::function<void()> &step = {});

    // Every line in goods-code order, the totals line included.
    const QVector<Line> &lines() const { return m_lines; }
    // The lines the window shows: a closing quantity that is not exactly 0 (the totals line,
    // having none, is not shown).
    QVector<int> shownLines() const;
    static bool isShown(const Line &line);

    static QStringList fields();
    static QVariant value(const Line &line, int column);

private:
    struct Opening
    {
        Figure in, out;
        bool counted = false; // some approved document before the range moved the goods
    };
    // Adds the movements of `ranges` (the days before the list's range, then the range; or the
    // range alone) into the lines, the first of two ranges into m_opening.
    void addMovements(Database &db, ParallelReads &reads, const QVector<std::pair<QDate, QDate>> &ranges,
                      const std::function<void()> &step);
    int lineFor(const QByteArray &folded, const QString &code);

    QString m_category;
    QVector<Line> m_lines;
    RowOfKey m_lineOf;               // by the code as the goods table compares it
    QVector<QByteArray> m_folded;    // of each line
    QVector<Opening> m_opening;      // of each line, while the list is made
    QString m_error;
};
