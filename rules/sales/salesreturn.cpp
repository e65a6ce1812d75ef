#include "rules/sales/salesreturn.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/decimal.h"
#include "core/documentkinds.h"
#include "core/goodslookup.h"
#include "core/settings.h"
#include "core/textutil.h"
#include "rules/members/memberaccount.h"
#include "rules/documents/ruleoutcome.h"

#include <QSqlRecord>

#include <cmath>

const QString SalesReturn::LineRefusedText = QStringLiteral("您输入的编码不存！");
const QString SalesReturn::ReturnBatch = QStringLiteral("0");

SalesReturnPolicy SalesReturnPolicy::backOffice(int priceDecimals)
{
    SalesReturnPolicy p{SalesPricingPolicy::backOffice(priceDecimals), QStringLiteral("xtd")};
    // A return's average cost keeps three decimals whatever the price decimals say.
    p.pricing.costPlaces = 3;
    return p;
}

SalesReturnPolicy SalesReturnPolicy::frontCounter()
{
    return {SalesPricingPolicy::frontCounter(), QStringLiteral("pos_xtd")};
}

namespace {

DocumentKind returnKind(const SalesReturnPolicy &policy)
{
    DocumentKind kind = *DocumentKinds::find(QStringLiteral("XTD"));
    kind.printCode = policy.printCode;
    return kind;
}

} // namespace

SalesReturn::SalesReturn(TDM_CS &dm, const SalesReturnPolicy &policy, QObject *parent)
    : SalesDocument(dm, returnKind(policy), policy.pricing, parent)
{
}

void SalesReturn::initNewHeader()
{
    SalesDocument::initNewHeader();
    // The time of day is the sale's; a return leaves it empty.
    setHeaderQuietly(QStringLiteral("SJ"), QVariant());
}

QVector<QSqlRecord> SalesReturn::searchGoods(const QString &text)
{
    return GoodsLookup::findGoods(dm().db(), text, 2);
}

void SalesReturn::lineFieldChanged(int row, const QString &field)
{
    if (field != QLatin1String("SPBM")) {
        SalesDocument::lineFieldChanged(row, field);
        return;
    }
    fillFromGoods(row);
    recomputeTotals();
}

// A returned line is priced from the goods master, not from a stock row: the goods may have no
// stock left, and they go back under batch "0".
void SalesReturn::fillFromGoods(int row)
{
    const QString code = lines().value(row, QStringLiteral("SPBM")).toString();
    // The goods row the search found is the line's; a typed code is read.
    QSqlRecord goods;
    if (const std::optional<QSqlRecord> found = takeFoundRow();
        found && found->contains(QStringLiteral("MC")) && found->contains(QStringLiteral("JJ"))) {
        goods = *found;
    } else {
        try {
            goods = dm().db().rows(QStringLiteral("select * from BM_SP where BM=?"), {code}).value(0);
        } catch (const DbError &e) {
            refuseLine(row, RuleOutcome::readFailed(e).text);
            return;
        }
    }
    if (goods.isEmpty()) {
        refuseLine(row, LineRefusedText);
        return;
    }
    SalesLineFigures f;
    f.listPrice = SalesRules::listPrice(goods, priceLevel());
    f.discount = SalesRules::lineDiscount(customerDiscount(), goods.value(QStringLiteral("TDZ")));
    f.cost = Database::toNumber(goods.value(QStringLiteral("JJ")));
    f.earnsPoints = SalesRules::flagIsTrue(goods.value(QStringLiteral("TJF")));
    f.pointsRule = goods.value(QStringLiteral("JFGZ")).toString();
    try {
        if (!pricing().priceNewLine(f)) {
            refuseLine(row, LineRefusedText);
            return;
        }
    } catch (const Decimal::RangeError &) {
        refuseLine(row, Decimal::RangeError::text());
        return;
    }
    const auto set = [this, row](const char *field, const QVariant &value) {
        lines().setValueQuietly(row, QLatin1String(field), value);
    };
    set("ID", number());
    set("SPMC", goods.value(QStringLiteral("MC")));
    for (const char *field : {"TXM", "XH", "DW", "JX", "SCCJ", "TDZ", "TJF", "JFGZ"})
        set(field, goods.value(QLatin1String(field)));
    set("SCPH", ReturnBatch);
    set("YXQZ", Database::dateText(Clock::today().addDays(730)));
    writeFigures(row, f);
}

int SalesReturn::copyFromSale(const QString &saleNumber)
{
    if (!isOpen() || isApproved())
        return 0;
    QVector<QSqlRecord> sold;
    try {
        const Database &db = dm().db();
        const QVariant approved =
            db.scalar(QStringLiteral("select count(*) from XSD_ZB where SH='T' and ID=?"), {saleNumber.trimmed()});
        if (approved.toInt() == 0)
            return 0;
        // Each sold line with its goods row (none when the goods are gone), read at once.
        sold = db.rows(QStringLiteral("select m.SPBM as SOLD_SPBM, m.SL as SOLD_SL, m.DJ as SOLD_DJ, m.JJ as SOLD_JJ, "
                                      "m.ML as SOLD_ML, s.* from XSD_MX m left join BM_SP s on s.BM = m.SPBM "
                                      "where m.ID=? order by m.%1")
                           .arg(db.insertionOrder()),
                       {saleNumber.trimmed()});
    } catch (const DbError &e) {
        RuleOutcome::readFailed(e).showFailure();
        return 0;
    }
    int copied = 0;
    for (const QSqlRecord &line : sold) {
        const int at = lines().insertLine(lines().count());
        if (at < 0)
            break;
        const DocumentLines::LineId id = lines().lineId(at);
        if (!line.isNull(QStringLiteral("BM")))
            offerFoundRow(line);
        lines().setValue(at, QStringLiteral("SPBM"), line.value(QStringLiteral("SOLD_SPBM")));
        const int row = lines().rowOf(id);
        if (row < 0)
            continue; // the goods are gone from the master; the fill said so
        // At the sale's unit price, quantity and cost: the amount recomputes, the margin is the sale's.
        const auto figure = [&](const char *field) { return Database::toNumber(line.value(QLatin1String(field))); };
        lines().setValueQuietly(row, QStringLiteral("ZQDJ"), figure("SOLD_DJ"));
        lines().setValue(row, QStringLiteral("SL"), figure("SOLD_SL"));
        lines().setValue(row, QStringLiteral("DJ"), figure("SOLD_DJ"));
        lines().setValueQuietly(row, QStringLiteral("JJ"), figure("SOLD_JJ"));
        lines().setValueQuietly(row, QStringLiteral("ML"), figure("SOLD_ML"));
        ++copied;
    }
    recomputeTotals();
    return copied;
}

void SalesReturn::beginRefund()
{
    const QVariant refund = header(QStringLiteral("SF"));
    if (isApproved() || !(refund.isNull() || refund.toString().trimmed().isEmpty()))
        return;
    const QVariant due = header(QStringLiteral("ZJE"));
    setRefund(due.isNull() || due.toString().trimmed().isEmpty() ? QVariant(0.0) : due);
}

bool SalesReturn::setRefund(const QVariant &refund)
{
    if (!setHeader(QStringLiteral("SF"), refund))
        return false;
    recomputeTotals();
    return true;
}

void SalesReturn::checkRefund(const QSqlRecord &stored)
{
    const double due = Database::toNumber(stored.value(QStringLiteral("ZJE")));
    const double refund = Database::toNumber(stored.value(QStringLiteral("SF")));
    // The refund goes with the amount due, in cents: against it, what is owed back would grow
    // beyond the goods returned and the customer's debt would fall by more.
    if (!Decimal::agreesInSign(due, refund) || !Decimal::isWholeCents(refund))
        throw DbError(TextUtil::TypedNumberRefusal(TextUtil::NumberBox::Amount));
    // Beyond the goods returned the till would pay out money that nothing stands for.
    if (Decimal::compare(std::abs(refund), std::abs(due)) > 0)
        throw DbError(RefundBeyondReturnText);
}

void SalesReturn::applyEffects(Database &db, bool approve)
{
    try {
        const PostedDocument posted = postedDocument(
            db, approve, {QStringLiteral("KHBM"), QStringLiteral("ZJE"), QStringLiteral("QK"), QStringLiteral("JF")});
        const auto figure = [&](const char *field) { return Database::toNumber(posted.header.value(QLatin1String(field))); };
        if (approve)
            checkRefund(storedHeader());
        // Under NOFKC only a cancellation can stop: an approval raises every row it touches.
        const bool stop = Settings::isOn(Settings::ForbidNegativeStock);
        StockPosting posting(db, {approve ? StockPosting::Direction::In : StockPosting::Direction::Out,
                                  pricing().policy().costPlaces,
                                  stop ? StockPosting::Negative::Stop : StockPosting::Negative::Accept,
                                  negativeStockText()});
        posting.post(posted.moves);
        // The return takes back what the sale posted; no last-purchase date.
        const QString customer = posted.header.value(QStringLiteral("KHBM")).toString();
        keepPostedBalances(customer, MemberAccount::UpdateMemberAccount(db, customer, !approve, figure("ZJE"),
                                                                         figure("QK"), 0, figure("JF"),
                                                                         balanceShortText(!approve)));
    } catch (const Decimal::RangeError &) {
        throw DbError(Decimal::RangeError::text());
    }
}
