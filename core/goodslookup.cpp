#include "core/goodslookup.h"

#include "core/database.h"

namespace {

bool isSqlite(const Database &db)
{
    return db.handle().driverName() == QLatin1String("QSQLITE");
}

// The server's trigram indexes, one per column the lookup reads, each on the very expression the
// LIKE compares so the planner can use it.
const char *const ServerIndexes[][2] = {{"ix_BM_SP_JP_trgm", "JP"}, {"ix_BM_SP_BM_trgm", "BM"}, {"ix_BM_SP_TXM_trgm", "TXM"}};

QString containsPattern(const QString &text)
{
    return QLatin1Char('%') + Database::escapeLike(text) + QLatin1Char('%');
}

// upper() on both sides: SQLite's LIKE ignores ASCII case already, PostgreSQL's does not.
QString containsAny(const QStringList &columns)
{
    QStringList parts;
    for (const QString &c : columns)
        parts << QStringLiteral("upper(%1) like upper(?) escape '\\'").arg(c);
    return QLatin1Char('(') + parts.join(QLatin1String(" or ")) + QLatin1Char(')');
}

// The trigram index finds nothing for a text under three characters.
bool indexCanNarrow(const QString &text)
{
    return text.toUcs4().size() >= 3;
}

// One FTS5 phrase: the text as it stands, its quotes doubled.
QString phrase(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The index narrows the goods to those holding the text under its own (wider, Unicode) case
// folding; the LIKE then decides, so both ways give exactly the same rows.
GoodsLookup::Condition contains(const Database &db, const QString &text, const QString &goodsAlias,
                                const QStringList &columns)
{
    if (text.isEmpty())
        return {QStringLiteral("1 = 1"), {}};
    const QString pattern = containsPattern(text);
    GoodsLookup::Condition c{containsAny(columns), {}};
    // The server's planner finds its indexes by the LIKE itself.
    if (isSqlite(db) && indexCanNarrow(text) && GoodsLookup::hasIndex(db)) {
        c.sql = QStringLiteral("%1.rowid in (select rowid from %2 where %2 match ?) and ")
                    .arg(goodsAlias, GoodsLookup::IndexTable)
                + c.sql;
        c.values << phrase(text);
    }
    for (qsizetype i = 0; i < columns.size(); ++i)
        c.values << pattern;
    return c;
}

} // namespace

namespace GoodsLookup {

Condition goods(const Database &db, const QString &text, const QString &goodsAlias)
{
    return contains(db, text, goodsAlias,
                    {goodsAlias + QLatin1String(".JP"), goodsAlias + QLatin1String(".BM"),
                     goodsAlias + QLatin1String(".TXM")});
}

Condition stock(const Database &db, const QString &text, const QString &goodsAlias, const QString &stockAlias)
{
    // SPBM equals BM by the join (the codes compare without regard to ASCII case, as the LIKE
    // does), so the condition reads the goods' BM: all three columns of one table, which the
    // indexes of BM_SP serve.
    Q_UNUSED(stockAlias);
    return contains(db, text, goodsAlias,
                    {goodsAlias + QLatin1String(".JP"), goodsAlias + QLatin1String(".BM"),
                     goodsAlias + QLatin1String(".TXM")});
}

QVector<QSqlRecord> findGoods(const Database &db, const QString &text, int limit)
{
    const Condition c = goods(db, text);
    const QString tail = limit > 0 ? QStringLiteral(" limit %1").arg(limit) : QStringLiteral(" order by BM");
    return db.rows(QStringLiteral("select * from BM_SP where %1").arg(c.sql) + tail, c.values);
}

QVector<QSqlRecord> findStock(const Database &db, const QString &text, bool nonZeroOnly, int limit)
{
    const Condition c = stock(db, text);
    QString sql = QStringLiteral("select * from BM_SP s join KC_KCDTB k on k.SPBM = s.BM where %1").arg(c.sql);
    if (nonZeroOnly)
        sql += QStringLiteral(" and k.KCSL <> 0");
    sql += limit > 0 ? QStringLiteral(" limit %1").arg(limit) : QStringLiteral(" order by k.SPBM, k.SCPH");
    return db.rows(sql, c.values);
}

bool hasIndex(const Database &db)
{
    if (isSqlite(db))
        return db.hasTable(IndexTable);
    QStringList names;
    for (const auto &index : ServerIndexes)
        names << QString::fromLatin1(index[0]).toLower();
    return db.scalar(QStringLiteral("select count(*) from pg_indexes where schemaname = current_schema() "
                                    "and indexname in ('%1')")
                         .arg(names.join(QLatin1String("', '"))))
               .toInt()
           == int(names.size());
}

void createIndex(const Database &db)
{
    if (!isSqlite(db)) {
        // pg_trgm ships with the server and a database owner may add it (a trusted extension).
        // Without the pending list (fastupdate) a changed goods row is indexed at once, so the
        // planner's estimate of the index stays true; catalogue imports make the index anew.
        db.execute(QStringLiteral("create extension if not exists pg_trgm"));
        for (const auto &index : ServerIndexes)
            db.execute(QStringLiteral("create index if not exists %1 on BM_SP using gin (upper(%2) gin_trgm_ops) "
                                      "with (fastupdate = off)")
                           .arg(QLatin1String(index[0]), QLatin1String(index[1])));
        return;
    }
    if (db.hasTable(IndexTable))
        return;
    // The index keeps its own copy of the three columns, so a row is removed by rowid alone.
    db.execute(QStringLiteral("create virtual table %1 using fts5(JP, BM, TXM, tokenize = 'trigram')").arg(IndexTable));
    db.execute(QStringLiteral("create trigger if not exists tr_BM_SP_lookup_insert after insert on BM_SP begin "
                              "insert or replace into %1 (rowid, JP, BM, TXM) "
                              "values (new.rowid, new.JP, new.BM, new.TXM); end")
                   .arg(IndexTable));
    db.execute(QStringLiteral("create trigger if not exists tr_BM_SP_lookup_delete after delete on BM_SP begin "
                              "delete from %1 where rowid = old.rowid; end")
                   .arg(IndexTable));
    db.execute(QStringLiteral("create trigger if not exists tr_BM_SP_lookup_update after update of JP, BM, TXM "
                              "on BM_SP begin "
                              "delete from %1 where rowid = old.rowid; "
                              "insert or replace into %1 (rowid, JP, BM, TXM) "
                              "values (new.rowid, new.JP, new.BM, new.TXM); end")
                   .arg(IndexTable));
    db.execute(QStringLiteral("insert into %1 (rowid, JP, BM, TXM) select rowid, JP, BM, TXM from BM_SP").arg(IndexTable));
    // One merged segment instead of the many a bulk fill leaves: about a quarter off each lookup.
    db.execute(QStringLiteral("insert into %1 (%1) values ('optimize')").arg(IndexTable));
}

void dropIndex(const Database &db)
{
    if (!isSqlite(db)) {
        for (const auto &index : ServerIndexes)
            db.execute(QStringLiteral("drop index if exists %1").arg(QLatin1String(index[0])));
        return;
    }
    for (const char *trigger : {"tr_BM_SP_lookup_insert", "tr_BM_SP_lookup_delete", "tr_BM_SP_lookup_update"})
        db.execute(QStringLiteral("drop trigger if exists %1").arg(QLatin1String(trigger)));
    db.execute(QStringLiteral("drop table if exists %1").arg(IndexTable));
}

} // namespace GoodsLookup
