#pragma once

#include <QSqlRecord>
#include <QString>
#include <QVariantList>
#include <QVector>

class Database;

// Goods found by a scanned or typed text: the rows whose pinyin initials, code or barcode contain
// it, without regard to ASCII case (as the NOCASE columns compare), "%" and "_" being plain
// characters; an empty text finds every row. On SQLite a trigram index of BM_SP (IndexTable,
// kept in step by triggers) narrows the rows before the LIKE, so only a text under three
// characters reads the whole catalogue; a file without the index runs the LIKE alone. On the
// server, trigram indexes (pg_trgm) on the expressions the LIKE compares serve it directly. All
// ways give the same rows.
namespace GoodsLookup {

inline const QString IndexTable = QStringLiteral("BM_SP_FTS");

// A condition to AND into a WHERE clause, with its values in order.
struct Condition
{
    QString sql;
    QVariantList values;
};

// Over the goods master named `goodsAlias` in the statement (its JP, BM and TXM).
Condition goods(const Database &db, const QString &text, const QString &goodsAlias = QStringLiteral("BM_SP"));
// Over stock rows `stockAlias` of KC_KCDTB joined to `goodsAlias` of BM_SP on SPBM = BM (JP, SPBM,
// TXM).
Condition stock(const Database &db, const QString &text, const QString &goodsAlias = QStringLiteral("s"),
                const QString &stockAlias = QStringLiteral("k"));

// A quick entry needs two rows to tell one match from several, in no order: `limit` rows at
// most (0: all, in order) keep it from reading a whole catalogue for a short text.
// "select * from BM_SP" with goods(), by code. Throws DbError.
QVector<QSqlRecord> findGoods(const Database &db, const QString &text, int limit = 0);
// "select * from BM_SP s join KC_KCDTB k on k.SPBM = s.BM" with stock(), by code and batch;
// with `nonZeroOnly` only the rows whose KCSL is not 0. Throws DbError.
QVector<QSqlRecord> findStock(const Database &db, const QString &text, bool nonZeroOnly, int limit = 0);

// Whether this connection has the index (on the server: all its trigram indexes).
bool hasIndex(const Database &db);
// Creates the index, its triggers and its rows from BM_SP, where missing; on the server the
// pg_trgm extension and the trigram indexes. A schema step. Throws DbError.
void createIndex(const Database &db);
// Removes the index and its triggers, so a whole catalogue can be written and the index made
// again at once by createIndex() (in the same transaction) instead of row by row. Throws DbError.
void dropIndex(const Database &db);

} // namespace GoodsLookup
