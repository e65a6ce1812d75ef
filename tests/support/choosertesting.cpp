/*
 * Inserts fixture rows one per call into BM_SPLB, BM_SP, KC_KCDTB, BM_KH and BM_GHS. addShop
 * combines them into a small fixed shop: three categories, three or four goods, and four stock
 * rows that include a zero batch and a negative one.
 */
#include "tests/support/choosertesting.h"

#include "core/database.h"

namespace ChooserFixture {

void addCategory(const Database &db, const QString &code, const QString &name)
{
    db.execute(QStringLiteral("insert into BM_SPLB (BM, MC) values (?, ?)"), {code, name});
}

void addGoods(const Database &db, const QString &code, const QString &name, const QString &category,
              const QString &pinyin, const QString &barcode, double retailPrice)
{
    // JJ is always 1. A null category QString is stored as NULL rather than as an empty code.
    db.execute(QStringLiteral("insert into BM_SP (BM, MC, LB, JP, TXM, LSJ, JJ) values (?, ?, ?, ?, ?, ?, 1)"),
               {code, name, category.isNull() ? QVariant() : QVariant(category), pinyin, barcode, retailPrice});
}

void addStock(const Database &db, const QString &code, const QString &batch, double quantity, double amount,
              double cost, const QString &expiry)
{
    // An empty expiry is stored as NULL.
    db.execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, YXQZ, KCSL, KCJE, CBJJ) values (?, ?, ?, ?, ?, ?)"),
               {code, batch, expiry.isEmpty() ? QVariant() : QVariant(expiry), quantity, amount, cost});
}

void addCustomer(const Database &db, const QString &code, const QString &name, const QString &pinyin,
                 double balance, double points, const QString &mobile)
{
    // Balance and points go into ZHYE and SYJF, and the mobile number into DH.
    db.execute(QStringLiteral("insert into BM_KH (BM, MC, JP, ZHYE, SYJF, DH) values (?, ?, ?, ?, ?, ?)"),
               {code, name, pinyin, balance, points, mobile});
}

void addSupplier(const Database &db, const QString &code, const QString &name)
{
    db.execute(QStringLiteral("insert into BM_GHS (BM, MC) values (?, ?)"), {code, name});
}

void addShop(const Database &db, bool withUncategorised)
{
    addCategory(db, QStringLiteral("01"), QStringLiteral("食品"));
    addCategory(db, QStringLiteral("0101"), QStringLiteral("饼干"));
    addCategory(db, QStringLiteral("02"), QStringLiteral("日用"));
    addGoods(db, QStringLiteral("1001"), QStringLiteral("苏打饼干"), QStringLiteral("0101"), QStringLiteral("SDBG"),
             QStringLiteral("6901"), 3.5);
    addGoods(db, QStringLiteral("1002"), QStringLiteral("牛奶"), QStringLiteral("01"), QStringLiteral("NN"),
             QStringLiteral("6902"), 2);
    addGoods(db, QStringLiteral("2001"), QStringLiteral("毛巾"), QStringLiteral("02"), QStringLiteral("MJ"),
             QStringLiteral("6903"), 9.9);
    // 3001 is added only with withUncategorised, and its null category is stored as NULL.
    if (withUncategorised)
        addGoods(db, QStringLiteral("3001"), QStringLiteral("散装糖"), QString(), QStringLiteral("SZT"));
    // 1001 gets two batches, B1 at 5 with an expiry and B0 at 0. 1002 stands at -3, and 2001 holds
    // 7.
    addStock(db, QStringLiteral("1001"), QStringLiteral("B1"), 5, 10, 2, QStringLiteral("2025-06-30 00:00:00"));
    addStock(db, QStringLiteral("1001"), QStringLiteral("B0"), 0, 0, 2);
    addStock(db, QStringLiteral("1002"), QStringLiteral("N1"), -3, -4.5, 1.5);
    addStock(db, QStringLiteral("2001"), QStringLiteral("M1"), 7, 42, 6);
}

} // namespace ChooserFixture
