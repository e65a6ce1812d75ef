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
    db.execute(QStringLiteral("insert into BM_SP (BM, MC, LB, JP, TXM, LSJ, JJ) values (?, ?, ?, ?, ?, ?, 1)"),
               {code, name, category.isNull() ? QVariant() : QVariant(category), pinyin, barcode, retailPrice});
}

void addStock(const Database &db, const QString &code, const QString &batch, double quantity, double amount,
              double cost, const QString &expiry)
{
    db.execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, YXQZ, KCSL, KCJE, CBJJ) values (?, ?, ?, ?, ?, ?)"),
               {code, batch, expiry.isEmpty() ? QVariant() : QVariant(expiry), quantity, amount, cost});
}

void addCustomer(const Database &db, const QString &code, const QString &name, const QString &pinyin,
                 double balance, double points, const QString &mobile)
{
    db.execute(QStringLiteral("insert into BM_KH (BM, MC, JP, ZHYE, SYJF, DH) values (?, ?, ?, ?, ?, ?)"),
               {code, name, pinyin, balance, points, mobile});
}

void addSupplier(const Database &db, const QString &code, const QString &name)
{
    db.execute(QStringLiteral("insert into BM_GHS (BM, MC) values (?, ?)"), {code, name});
}

} // namespace ChooserFixture
