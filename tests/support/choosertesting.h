#pragma once

#include "core/choosertargets.h"
#include "core/runvalues.h"

#include <QStringList>
#include <QVariant>
#include <QVector>

class Database;

// Goods, categories, stock, customers and suppliers for the chooser tests.
namespace ChooserFixture {
void addCategory(const Database &db, const QString &code, const QString &name);
void addGoods(const Database &db, const QString &code, const QString &name, const QString &category,
              const QString &pinyin, const QString &barcode = {}, double retailPrice = 0);
void addStock(const Database &db, const QString &code, const QString &batch, double quantity, double amount,
              double cost, const QString &expiry = {});
void addCustomer(const Database &db, const QString &code, const QString &name, const QString &pinyin,
                 double balance = 0, double points = 0, const QString &mobile = {});
void addSupplier(const Database &db, const QString &code, const QString &name);
// Goods in two categories and a sub-category (and, if asked, one without a category); stock rows
// with positive, zero and negative quantities.
void addShop(const Database &db, bool withUncategorised = false);
} // namespace ChooserFixture

// Logs every call a chooser or the add-member dialog makes into a caller, in order. Field values
// are written as text; a customer or supplier name also notes the reload switch as it was when
// the name arrived.
class RecordingTarget : public CustomerChooserTarget,
                        public AddedMemberTarget,
                        public SupplierChooserTarget,
                        public GoodsLineTarget,
                        public GoodsCodeEntryTarget
{
public:
    QStringList log;

    void setCustomerCode(const QString &code) override { log << QStringLiteral("code=") + code; }
    void setCustomerName(const QString &name) override
    {
        log << QStringLiteral("name=%1 reload=%2").arg(name, ReceiptReloadBills);
    }
    void setCustomerBalance(double balance) override { log << QStringLiteral("balance=%1").arg(balance); }
    void setCustomerPoints(double points) override { log << QStringLiteral("points=%1").arg(points); }
    void takeNewMember(const QString &code) override { log << QStringLiteral("member=") + code; }
    void setSupplierCode(const QString &code) override { log << QStringLiteral("code=") + code; }
    void setSupplierName(const QString &name) override
    {
        log << QStringLiteral("name=%1 reload=%2").arg(name, PaymentReloadBills);
    }
    void beginCurrentLine() override { log << QStringLiteral("edit"); }
    void insertLineAtCurrent() override { log << QStringLiteral("insert"); }
    void setLineField(const QString &field, const QVariant &value) override
    {
        log << field + QLatin1Char('=') + value.toString();
    }
    void postLine() override { log << QStringLiteral("post"); }
    void resetQuickEntry() override { log << QStringLiteral("entry"); }
    void enterGoodsCode(const QString &code) override { log << QStringLiteral("typed=") + code; }
};

// A line table as a document window keeps it: lines of fields, one current line, and the
// chooser calls implemented the way such a window implements them.
class LineTableTarget : public GoodsLineTarget
{
public:
    QVector<QVariantMap> lines;
    int current = -1;
    int posted = 0;
    bool entryReset = false;

    void beginCurrentLine() override
    {
        if (lines.isEmpty()) {
            lines.append(QVariantMap());
            current = 0;
        }
    }
    void insertLineAtCurrent() override
    {
        const int at = current < 0 ? 0 : current;
        lines.insert(at, QVariantMap());
        current = at;
    }
    void setLineField(const QString &field, const QVariant &value) override { lines[current][field] = value; }
    void postLine() override { ++posted; }
    void resetQuickEntry() override { entryReset = true; }

    QStringList codes() const
    {
        QStringList out;
        for (const QVariantMap &l : lines)
            out << l.value(QStringLiteral("SPBM")).toString();
        return out;
    }
};
