/*
 * Two chooser lists, one of customers and one of suppliers. Each constructor sets the grid's
 * columns and the fields the filter searches, and reload() reads the rows. A pick copies the
 * chosen row's code, name and, for some tags, balance or points into the target found for the tag.
 * A row outside the rows read gives NoRow. Any other pick calls close and gives Written, even when
 * no target is found or the tag is not handled; nothing is written then.
 */
#include "core/partnerchoosers.h"

#include "core/choosertargets.h"
#include "core/database.h"
#include "core/runvalues.h"

CustomerChooserList::CustomerChooserList(QObject *parent)
    : ChooserList(parent)
{
    setColumns({{QStringLiteral("BM"), QStringLiteral("编码")},
                {QStringLiteral("MC"), QStringLiteral("姓名")},
                {QStringLiteral("KH"), QStringLiteral("卡号")},
                {QStringLiteral("XB"), QStringLiteral("性别")},
                {QStringLiteral("DH"), QStringLiteral("手机")},
                {QStringLiteral("QTDH"), QStringLiteral("其他电话")},
                {QStringLiteral("DW"), QStringLiteral("单位")},
                {QStringLiteral("DZ"), QStringLiteral("地址")},
                {QStringLiteral("SYJF"), QStringLiteral("剩余积分")},
                {QStringLiteral("BZ"), QStringLiteral("备注")}});
    // JP is searched by the filter but not shown; the select in reload() reads it along with the
    // shown columns.
    setFilterFields({QStringLiteral("BM"), QStringLiteral("MC"), QStringLiteral("KH"), QStringLiteral("QTDH"),
                     QStringLiteral("JP"), QStringLiteral("DH")});
}

void CustomerChooserList::reload(const Database &db)
{
    // What the grid shows, the filter reads and a pick writes; a shop's many members are read
    // a screen first and the rest while the cashier looks, so the filter soon sees them all.
    loadByPages(db,
                QStringLiteral("select BM, MC, KH, XB, DH, QTDH, DW, DZ, SYJF, BZ, JP, ZHYE from BM_KH where (1 = 1)"), {},
                {QStringLiteral("BM")}, true);
}

ChooserPick CustomerChooserList::pick(const QString &tag, int row, const std::function<void()> &close) const
{
    if (row < 0 || row >= count())
        return ChooserPick::NoRow;
    const QString code = value(row, QStringLiteral("BM")).toString();
    const QString name = value(row, QStringLiteral("MC")).toString();
    const double balance = Database::toNumber(value(row, QStringLiteral("ZHYE")));
    const double points = Database::toNumber(value(row, QStringLiteral("SYJF")));
    CustomerChooserTarget *target = ChooserTargets::customers().find(tag);
    static const QStringList codeAndName{QStringLiteral("TXSD"), QStringLiteral("TXTD"), QStringLiteral("TTJKH"),
                                         QStringLiteral("TGSXX")};
    // What a window receives depends on its tag: TSKD gets the balance, TCZD the balance and
    // points, TDXD only the points, and the codeAndName tags only the code and name.
    if (target) {
        if (tag == QLatin1String("TSKD")) {
            // The receipt loads the customer's open bills when the name arrives.
            ReceiptReloadBills = QStringLiteral("T");
            target->setCustomerCode(code);
            target->setCustomerName(name);
            target->setCustomerBalance(balance);
        } else if (tag == QLatin1String("TCZD")) {
            target->setCustomerCode(code);
            target->setCustomerName(name);
            target->setCustomerBalance(balance);
            target->setCustomerPoints(points);
        } else if (tag == QLatin1String("TDXD")) {
            target->setCustomerCode(code);
            target->setCustomerName(name);
            target->setCustomerPoints(points);
        } else if (codeAndName.contains(tag)) {
            target->setCustomerCode(code);
            target->setCustomerName(name);
        }
    }
    if (close)
        close();
    return ChooserPick::Written;
}

ChooserPick CustomerChooserList::pickAtCounter(const QString &tag, int row,
                                              const std::function<void()> &close) const
{
    if (row < 0 || row >= count())
        return ChooserPick::NoRow;
    // At the counter only these tags take a pick, and only the code and name. TTJKH is also served
    // by pick().
    static const QStringList counterTags{QStringLiteral("TPOSXSD"), QStringLiteral("TPOSXTD"),
                                         QStringLiteral("TTJKH")};
    CustomerChooserTarget *target = ChooserTargets::customers().find(tag);
    if (target && counterTags.contains(tag)) {
        target->setCustomerCode(value(row, QStringLiteral("BM")).toString());
        target->setCustomerName(value(row, QStringLiteral("MC")).toString());
    }
    if (close)
        close();
    return ChooserPick::Written;
}

SupplierChooserList::SupplierChooserList(QObject *parent)
    : ChooserList(parent)
{
    setColumns({{QStringLiteral("BM"), QStringLiteral("编码")},
                {QStringLiteral("MC"), QStringLiteral("名称")},
                {QStringLiteral("LXR"), QStringLiteral("联系人")},
                {QStringLiteral("DH"), QStringLiteral("电话")},
                {QStringLiteral("DZ"), QStringLiteral("地址")},
                {QStringLiteral("BZ"), QStringLiteral("备注")}});
    setFilterFields({QStringLiteral("BM"), QStringLiteral("MC")});
}

void SupplierChooserList::reload(const Database &db)
{
    // Suppliers are read in one statement ordered by code, and the fields held are whatever
    // columns BM_GHS has.
    load(db, QStringLiteral("select * from BM_GHS order by BM asc"));
}

ChooserPick SupplierChooserList::pick(const QString &tag, int row, const std::function<void()> &close) const
{
    if (row < 0 || row >= count())
        return ChooserPick::NoRow;
    const QString code = value(row, QStringLiteral("BM")).toString();
    const QString name = value(row, QStringLiteral("MC")).toString();
    // Tags are compared exactly, case included, so a window must be found under this same
    // spelling.
    static const QStringList codeAndName{QStringLiteral("TXSD"), QStringLiteral("Tthd"), QStringLiteral("TGSXX")};
    if (SupplierChooserTarget *target = ChooserTargets::suppliers().find(tag)) {
        if (tag == QLatin1String("TFKD")) {
            // The payment window loads the supplier's open bills when the name arrives.
            PaymentReloadBills = QStringLiteral("T");
            target->setSupplierCode(code);
            target->setSupplierName(name);
        } else if (codeAndName.contains(tag)) {
            target->setSupplierCode(code);
            target->setSupplierName(name);
        }
    }
    if (close)
        close();
    return ChooserPick::Written;
}
