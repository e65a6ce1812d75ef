#include "core/schemaupgrade.h"

#include "core/database.h"
#include "core/goodslookup.h"
#include "core/schema.h"

namespace SchemaUpgrade {

// Add a step as one more line at the end; never change or reorder the ones before it.
// Step 1 builds from the current table definitions, so a later step must also run cleanly on a
// file step 1 made today: CREATE ... IF NOT EXISTS, and a new column added only when missing.
const QVector<Step> &steps()
{
    static const QVector<Step> list{
        {QStringLiteral("建立数据表和索引"), [](const Database &db) { Schema::create(db); }},
        {QStringLiteral("建立商品查找索引"), [](const Database &db) { GoodsLookup::createIndex(db); }},
        {QStringLiteral("报表查询的日期索引和积分兑现单查询打印格式"), [](const Database &db) {
             // Every report ranges over a header's date and lists by date and number; the line
             // queries then take each document's lines in goods-code order without a sort.
             for (const char *header : {"XSD_ZB", "XTD_ZB", "RKD_ZB", "THD_ZB", "PDD_ZB", "SKD_ZB", "FKD_ZB",
                                        "SRD_ZB", "ZCD_ZB", "CZD_ZB", "DJF_ZB"})
                 db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_%1_RQ ON %1 (RQ, ID)").arg(QLatin1String(header)));
             for (const char *lines : {"XSD_MX", "XTD_MX", "RKD_MX", "THD_MX"})
                 db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_%1_ID_SPBM ON %1 (ID, SPBM)").arg(QLatin1String(lines)));
             db.execute(QStringLiteral("INSERT INTO GG_DJ (DM, MC, DZ) SELECT ?, ?, ? "
                                       "WHERE NOT EXISTS (SELECT 1 FROM GG_DJ WHERE DM=?)"),
                        {QStringLiteral("bb_djf"), QStringLiteral("积分兑现单查询打印格式"),
                         QStringLiteral("积分兑现单查询打印格式.frf"), QStringLiteral("bb_djf")});
         }},
        // The highest goods code of a category (the quick new goods' proposal) without reading
        // the category's rows.
        {QStringLiteral("建立商品类别编码索引"),
         [](const Database &db) {
             db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_BM_SP_LB_BM ON BM_SP (LB, BM)"));
         }},
        // The goods master's delete guard looks for the goods on these lines (XSD_MX has it).
        {QStringLiteral("建立单据明细商品编码索引"),
         [](const Database &db) {
             db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_RKD_MX_SPBM ON RKD_MX (SPBM)"));
             db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_PDD_MX_SPBM ON PDD_MX (SPBM)"));
         }},
        // The points correction draws its next number among today's of one employee.
        {QStringLiteral("建立积分修改单号索引"),
         [](const Database &db) {
             db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_JF_XG_ID ON JF_XG (ID)"));
         }},
        // Receipts and payments list a customer's or supplier's approved documents.
        {QStringLiteral("建立往来单位单据索引"),
         [](const Database &db) {
             for (const auto &[table, partner] : {std::pair{"XSD_ZB", "KHBM"}, std::pair{"XTD_ZB", "KHBM"},
                                                   std::pair{"RKD_ZB", "GHSBM"}, std::pair{"THD_ZB", "GHSBM"}})
                 db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_%1_%2_SH ON %1 (%2, SH)")
                                .arg(QLatin1String(table), QLatin1String(partner)));
         }},
        // The cash sums read the date and the money of each approved header from the index
        // alone (SH is there only so the planner needs no row for it): the journal's balances add up
        // years of documents without a row lookup each.
        // Partial, so only statements asking for approved headers use them. Payments and receipts
        // are few and keep to the date index, which their line queries' plans rely on.
        {QStringLiteral("建立现金汇总索引"),
         [](const Database &db) {
             const struct { const char *table; const char *columns; bool approved; } covering[] = {
                 {"XSD_ZB", "RQ, SH, SS, ZL", true}, {"XTD_ZB", "RQ, SH, SF", true}, {"RKD_ZB", "RQ, SH, SF", true},
                 {"THD_ZB", "RQ, SH, SS", true},     {"CZD_ZB", "RQ, SH, JE", true}, {"SRD_ZB", "RQ, JE", false},
                 {"ZCD_ZB", "RQ, JE", false},
             };
             for (const auto &c : covering)
                 db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_%1_cash ON %1 (%2)%3")
                                .arg(QLatin1String(c.table), QLatin1String(c.columns),
                                     c.approved ? QStringLiteral(" WHERE SH='T'") : QString()));
         }},
        // The goods lookup's index on the server (the file has had its own since step 2).
        {QStringLiteral("建立服务器商品查找索引"),
         [](const Database &db) {
             if (db.isServer())
                 GoodsLookup::createIndex(db);
         }},
    };
    return list;
}

int latestVersion()
{
    return steps().size();
}

int version(const Database &db)
{
    return db.schemaVersion();
}

bool upgrade(Database &db, QString *error)
{
    return upgrade(db, steps(), error);
}

bool upgrade(Database &db, const QVector<Step> &list, QString *error)
{
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    try {
        if (version(db) == 0 && !Schema::isShopDatabase(db))
            return fail(QStringLiteral("不是本系统的数据库文件：%1").arg(db.location()));
        for (int n = version(db) + 1; n <= list.size(); ++n) {
            const Step &step = list.at(n - 1);
            try {
                Transaction tx(db);
                if (version(db) >= n) // another program took this step meanwhile
                    continue;
                step.apply(db);
                db.setSchemaVersion(n);
                tx.commit();
            } catch (const DbError &e) {
                return fail(QStringLiteral("数据库升级失败（第%1步，%2）：%3").arg(n).arg(step.description, e.text()));
            }
        }
    } catch (const DbError &e) {
        return fail(QStringLiteral("数据库升级失败：%1").arg(e.text()));
    }
    return true;
}

} // namespace SchemaUpgrade
