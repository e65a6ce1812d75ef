/*
 * Implements the purchase receipt and the purchase return in one class, where m_kind chooses the
 * document kind, the paid field, where a line comes from and the sign of every effect. The header
 * side fills the default supplier, looks up typed supplier codes and keeps the unpaid rest QK from
 * ZJE, the paid field and HK. A refused paid text is held in m_paidProblem until validate reports
 * it. The line side fills a line from BM_SP on a receipt or from a stock batch on a return,
 * recomputes JE from price, quantity or discount, and then recomputes the totals. On approval,
 * approvalRefusal checks the stored header, applyEffects posts stock and the supplier account and
 * collects warnings, and approvalCommitted shows those warnings once the commit is done.
 */
#include "rules/purchases/purchasedocument.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/decimal.h"
#include "core/goodslookup.h"
#include "core/messages.h"
#include "core/textutil.h"
#include "rules/documents/documenttexts.h"
#include "rules/documents/ruleoutcome.h"
#include "rules/stock/stockbatch.h"
#include "rules/stock/stockposting.h"

#include <algorithm>
#include <cmath>

namespace {

const QString Caption = QStringLiteral("提示");

// What a receipt line takes from its goods, and the fields it fills.
const QString GoodsColumns = QStringLiteral("BM, MC, TXM, XH, DW, SCCJ, JX, JJ");
// The order here matches receiptLine's returned values index by index; a new field needs its value
// at the same position there.
const QStringList ReceiptFields{
    QStringLiteral("ID"),   QStringLiteral("SPBM"), QStringLiteral("SPMC"), QStringLiteral("TXM"),
    QStringLiteral("XH"),   QStringLiteral("DW"),   QStringLiteral("SCCJ"), QStringLiteral("JX"),
    QStringLiteral("SCPH"), QStringLiteral("ZQDJ"), QStringLiteral("ZK"),   QStringLiteral("DJ"),
    QStringLiteral("YXQZ"), QStringLiteral("SL"),   QStringLiteral("JE")};

} // namespace

const QString PurchaseDocument::NegativeStockText = QStringLiteral("当前行数量不足，销售库存为负！");
const QString PurchaseDocument::UnknownCodeText = QStringLiteral("您输入的编码不存！");

PurchaseDocument::PurchaseDocument(TDM_CS &dm, Kind kind, QObject *parent)
    : DocumentRecord(dm, kindOf(kind), parent)
    , m_kind(kind)
{
    // A refused paid text belongs to the document it was typed on.
    connect(this, &DocumentRecord::loaded, this, [this] { m_paidProblem.clear(); });
}

DocumentKind PurchaseDocument::kindOf(Kind kind)
{
    return *DocumentKinds::find(kind == Kind::Receipt ? QStringLiteral("RKD") : QStringLiteral("THD"));
}

QString PurchaseDocument::paidField() const
{
    return m_kind == Kind::Receipt ? QStringLiteral("SF") : QStringLiteral("SS");
}

double PurchaseDocument::effectSign(bool approve) const
{
    // Receipt approve gives +1, receipt cancel -1, return approve -1 and return cancel +1.
    return (m_kind == Kind::Receipt) == approve ? 1.0 : -1.0;
}

// ------------------------------------------------------------------ header

void PurchaseDocument::initNewHeader()
{
    DocumentRecord::initNewHeader();
    setHeaderQuietly(QStringLiteral("GHSMC"), QVariant());
    setHeaderQuietly(QStringLiteral("BZ"), QVariant());
}

void PurchaseDocument::applyDefaults()
{
    // The switch goes back to "f" for each new document.
    m_paidSwitch = QStringLiteral("f");
    try {
        const auto rows = dm().db().rows(QStringLiteral("select MR_GHS, MR_GHSMC from BM_GSXX"));
        if (!rows.isEmpty()) {
            assignHeader(QStringLiteral("GHSBM"), rows.first().value(0));
            assignHeader(QStringLiteral("GHSMC"), rows.first().value(1));
        }
    } catch (const DbError &e) {
        // The user picks a supplier, told why none was filled in.
        RuleOutcome::readFailed(e).showFailure(Caption);
    }
}

bool PurchaseDocument::lookupSupplier(const QString &code)
{
    QVector<QSqlRecord> rows;
    try {
        rows = dm().db().rows(QStringLiteral("select BM, MC from BM_GHS where BM=?"), {code});
    } catch (const DbError &e) {
        // Not "not found": the boxes keep what was typed.
        RuleOutcome::readFailed(e).showFailure(Caption);
        // A failed read returns false and leaves both boxes untouched, unlike an unknown code.
        return false;
    }
    if (rows.isEmpty()) {
        Messages::plain(QStringLiteral("您所输入的编码不存在！"), Caption);
        setHeader(QStringLiteral("GHSBM"), QVariant());
        setHeader(QStringLiteral("GHSMC"), QVariant());
        return false;
    }
    setHeader(QStringLiteral("GHSBM"), code);
    setHeader(QStringLiteral("GHSMC"), rows.first().value(1));
    return true;
}

void PurchaseDocument::setSupplierCode(const QString &code)
{
    setHeader(QStringLiteral("GHSBM"), code);
}

void PurchaseDocument::setSupplierName(const QString &name)
{
    setHeader(QStringLiteral("GHSMC"), name);
}

void PurchaseDocument::enterPaidBox()
{
    // The switch is turned on even when no document is open or it is approved; only the filling
    // below is skipped.
    m_paidSwitch = QStringLiteral("T");
    if (!isOpen() || isApproved())
        return;
    // There are three cases. An empty total makes the paid amount 0. An empty paid amount with no
    // pending refusal takes the total: ZJE 120 gives SF 120. Otherwise the paid amount already
    // holds something, or a refused text is pending, and nothing changes, not even QK.
    if (header(QStringLiteral("ZJE")).isNull())
        setHeader(paidField(), 0.0);
    else if (header(paidField()).isNull() && m_paidProblem.isEmpty())
        setHeader(paidField(), header(QStringLiteral("ZJE")));
    else
        return;
    m_paidProblem.clear();
    computeUnpaid(true);
}

void PurchaseDocument::setPaidText(const QString &text)
{
    m_paidProblem.clear();
    double value = 0;
    QVariant paid;
    // On a failed parse, ParseTypedMoney leaves its reason in m_paidProblem and paid stays null,
    // so the field is cleared.
    if (!text.trimmed().isEmpty() && TextUtil::ParseTypedMoney(text, &value, &m_paidProblem))
        paid = value;
    // If the header refuses the value, QK is left as it was.
    if (!setHeader(paidField(), paid))
        return;
    if (m_paidSwitch == QLatin1String("T"))
        computeUnpaid(true);
}

// The unpaid rest: the total less what was paid on the document and what payments settled
// since (HK), never below 0; the total alone while nothing is paid.
void PurchaseDocument::computeUnpaid(bool paidChanged)
{
    const QVariant total = header(QStringLiteral("ZJE"));
    QVariant unpaid;
    // With no total, QK becomes 0 after a paid change and empty otherwise. For example, ZJE 100,
    // SF 30 and HK 20 give 50; SF 130 would give -50, which is clamped to 0.
    if (total.isNull()) {
        if (paidChanged)
            unpaid = 0.0;
    } else {
        const double rest = Decimal::quantize(Database::toNumber(total) - Database::toNumber(header(paidField()))
                                              - Database::toNumber(header(QStringLiteral("HK"))));
        unpaid = Decimal::compare(rest, 0) < 0 ? 0.0 : rest;
    }
    setHeaderQuietly(QStringLiteral("QK"), unpaid);
    emit totalsChanged();
}

void PurchaseDocument::recomputeTotals()
{
    if (!isOpen())
        return;
    sumLineTotals();
    // After the base sums, a document with no lines shows empty totals rather than 0.
    if (lines().isEmpty()) {
        setHeaderQuietly(QStringLiteral("ZJE"), QVariant());
        setHeaderQuietly(QStringLiteral("ZSL"), QVariant());
    } else if (!header(QStringLiteral("ZJE")).isNull()) {
        // The total is the amount column's sum as it shows, with two decimals.
        setHeaderQuietly(QStringLiteral("ZJE"), Decimal::roundHalfUp(Database::toNumber(header(QStringLiteral("ZJE"))), 2));
    }
    computeUnpaid(false);
}

QString PurchaseDocument::validate() const
{
    const QString problem = DocumentRecord::validate();
    // The base checks come first; the paid text's problem is reported only when they pass.
    return problem.isEmpty() ? m_paidProblem : problem;
}

// ------------------------------------------------------------------ lines

QVector<QVariant> PurchaseDocument::receiptLine(const QSqlRecord &goods) const
{
    const double cost = Database::toNumber(goods.value(7));
    // JJ goes in unrounded as the original price ZQDJ with discount 1.0. DJ is JJ rounded to the
    // price decimals, and JE is DJ rounded to 2 places, since the quantity is 1. With JJ 3.4567
    // and 3 price decimals, DJ is 3.457 and JE 3.46.
    const double price = Decimal::roundHalfUp(cost, dm().PriceDecimals);
    return {number(),
            goods.value(0),
            goods.value(1),
            goods.value(2),
            goods.value(3),
            goods.value(4),
            goods.value(5),
            goods.value(6),
            QStringLiteral("0"),
            cost,
            1.0,
            price,
            m_expiry,
            1.0,
            Decimal::roundHalfUp(price, 2)};
}

void PurchaseDocument::refuseLine(int row)
{
    Messages::information(UnknownCodeText, Caption);
    dropRefusedGoods(row);
}

void PurchaseDocument::fillReceiptLine(int row)
{
    QVector<QSqlRecord> goods;
    try {
        goods = dm().db().rows(QStringLiteral("select %1 from BM_SP where BM=?").arg(GoodsColumns),
                               {lines().value(row, QStringLiteral("SPBM"))});
    } catch (const DbError &e) {
        RuleOutcome::readFailed(e).showFailure(Caption);
        dropRefusedGoods(row);
        return;
    }
    if (goods.isEmpty()) {
        refuseLine(row);
        return;
    }
    // m_expiry has to be set before receiptLine reads it.
    m_expiry = Database::dateText(Clock::today().addDays(730));
    const QVector<QVariant> values = receiptLine(goods.first());
    // The line keeps the code as it was typed.
    for (int i = 0; i < ReceiptFields.size(); ++i) {
        if (ReceiptFields.at(i) != QLatin1String("SPBM"))
            lines().setValueQuietly(row, ReceiptFields.at(i), values.at(i));
    }
}

void PurchaseDocument::fillReturnLine(int row, const std::optional<QString> &batch)
{
    const QVariant code = lines().value(row, QStringLiteral("SPBM"));
    QVector<QSqlRecord> stock, goods;
    try {
        stock = dm().db().rows(QStringLiteral("select SCPH, YXQZ, KCSL, CBJJ from KC_KCDTB where SPBM=?"), {code});
        goods = dm().db().rows(QStringLiteral("select * from BM_SP where BM=?"), {code});
    } catch (const DbError &e) {
        RuleOutcome::readFailed(e).showFailure(Caption);
        dropRefusedGoods(row);
        return;
    }
    // All stock rows of the goods are read and StockBatch::choose picks one. A negative index,
    // meaning no usable row, and a code missing from BM_SP both refuse the line.
    const int chosen = StockBatch::choose(stock, batch);
    if (chosen < 0 || goods.isEmpty()) {
        refuseLine(row);
        return;
    }
    const QSqlRecord &s = stock.at(chosen);
    const QSqlRecord &g = goods.first();
    // A return line is priced at the batch's average cost CBJJ, and JE equals that cost because
    // the quantity is 1.
    const double cost = Database::toNumber(s.value(QStringLiteral("CBJJ")));
    lines().setValueQuietly(row, QStringLiteral("ID"), number());
    lines().setValueQuietly(row, QStringLiteral("SPMC"), g.value(QStringLiteral("MC")));
    lines().setValueQuietly(row, QStringLiteral("DJ"), cost);
    for (const char *copied : {"TXM", "XH", "DW", "JX", "SCCJ"})
        lines().setValueQuietly(row, QLatin1String(copied), g.value(QLatin1String(copied)));
    lines().setValueQuietly(row, QStringLiteral("SL"), 1.0);
    lines().setValueQuietly(row, QStringLiteral("SCPH"), s.value(QStringLiteral("SCPH")));
    lines().setValueQuietly(row, QStringLiteral("YXQZ"), s.value(QStringLiteral("YXQZ")));
    lines().setValueQuietly(row, QStringLiteral("JE"), cost);
}

void PurchaseDocument::computeLine(int row, const QString &changed)
{
    // This lambda shadows the member number() and only reads this row's fields.
    const auto number = [&](const char *f) { return Database::toNumber(lines().value(row, QLatin1String(f))); };
    try {
        if (changed == QLatin1String("SL") || changed == QLatin1String("DJ")) {
            // For example, DJ 2.5 and SL 3 give JE 7.5.
            lines().setValueQuietly(row, QStringLiteral("JE"), Decimal::roundHalfUp(number("DJ") * number("SL"), 2));
        } else if (changed == QLatin1String("ZK") && m_kind == Kind::Receipt) {
            const int decimals = dm().PriceDecimals;
            // A receipt's discount sets the price from the original price. With ZQDJ 10, ZK 0.85
            // and 2 price decimals, DJ is 8.5, and SL 4 gives JE 34. JE is rounded to the price
            // decimals here, not to 2. A discount change on a return changes nothing.
            const double price = Decimal::roundHalfUp(number("ZQDJ") * number("ZK"), decimals);
            lines().setValueQuietly(row, QStringLiteral("DJ"), price);
            lines().setValueQuietly(row, QStringLiteral("JE"), Decimal::roundHalfUp(number("SL") * price, decimals));
        }
    } catch (const Decimal::RangeError &) {
        // Each figure fits, their product does not: the line keeps what it held.
        Messages::information(Decimal::RangeError::text(), Caption);
        lines().refuseChange(row);
    }
}

void PurchaseDocument::lineFieldChanged(int row, const QString &changed)
{
    if (changed == QLatin1String("SPBM")) {
        // The batch from the search is taken and cleared at once, so a later code typed on a
        // return is not tied to an old batch.
        const std::optional<QString> batch = std::exchange(m_foundBatch, std::nullopt);
        if (m_kind == Kind::Receipt)
            fillReceiptLine(row);
        else
            fillReturnLine(row, batch);
    } else if (changed == QLatin1String("SCPH") && m_kind == Kind::Return) {
        // A batch picked in the stock chooser: the line is that row's.
        fillReturnLine(row, lines().value(row, changed).toString());
    } else {
        computeLine(row, changed);
    }
    recomputeTotals();
}

std::optional<LineRule> PurchaseDocument::lineRule() const
{
    LineRule rule;
    // Receipts also declare the original price and the discount as prices; returns declare only
    // DJ.
    if (m_kind == Kind::Receipt)
        rule.prices = {{QStringLiteral("ZQDJ"), QStringLiteral("原价")}, {QStringLiteral("ZK"), QStringLiteral("折扣率")}};
    rule.prices.append({QStringLiteral("DJ"), QStringLiteral("单价")});
    rule.amount = {QStringLiteral("JE"), QStringLiteral("金额")};
    rule.price = {QStringLiteral("DJ"), QStringLiteral("单价")};
    rule.quantity = {QStringLiteral("SL"), QStringLiteral("数量")};
    rule.pricePlaces = dm().PriceDecimals;
    // A change of the receipt's discount rounds the amount to the price decimals.
    if (m_kind == Kind::Receipt)
        rule.amountSlack = std::max(rule.amountSlack, 0.5 * std::pow(10.0, -dm().PriceDecimals));
    return rule;
}

QVector<QSqlRecord> PurchaseDocument::searchGoods(const QString &text)
{
    // Two rows, in any order, tell one match from several: the chooser lists them itself.
    const Database &db = dm().db();
    if (m_kind == Kind::Receipt) {
        const GoodsLookup::Condition c = GoodsLookup::goods(db, text);
        // A return searches only stock rows with a non-zero KCSL, and returns SCPH so the pick can
        // keep its batch.
        return db.rows(QStringLiteral("select * from BM_SP where %1 limit 2").arg(c.sql), c.values);
    }
    const GoodsLookup::Condition c = GoodsLookup::stock(db, text);
    return db.rows(QStringLiteral("select s.BM, k.SPBM, k.SCPH from BM_SP s join KC_KCDTB k on k.SPBM = s.BM "
                                  "where %1 and k.KCSL <> 0 limit 2")
                       .arg(c.sql),
                   c.values);
}

void PurchaseDocument::startLineFromGoods(int row, const QSqlRecord &goods)
{
    // The return's line takes the batch the search found.
    if (m_kind == Kind::Return)
        m_foundBatch = goods.value(QStringLiteral("SCPH")).toString();
    // m_foundBatch is set only for the base call and is reset after it, so a batch never outlives
    // this pick.
    DocumentRecord::startLineFromGoods(row, goods);
    m_foundBatch.reset();
}

QString PurchaseDocument::goodsNotFoundText() const
{
    return m_kind == Kind::Receipt ? QStringLiteral("您输入的编码不存在！") : QStringLiteral("您输入的商品不存在！");
}

int PurchaseDocument::addEveryGoods()
{
    if (m_kind != Kind::Receipt || !isOpen() || isApproved())
        return 0;
    m_expiry = Database::dateText(Clock::today().addDays(730));
    QVector<QVector<QVariant>> added;
    try {
        QSqlQuery q = dm().db().exec(
            QStringLiteral("select %1 from BM_SP order by %2").arg(GoodsColumns, dm().db().insertionOrder()));
        // The query's record serves as a template whose values are overwritten row by row, so
        // receiptLine reads each goods by index in GoodsColumns order.
        QSqlRecord goods = q.record();
        while (q.next()) {
            for (int i = 0; i < goods.count(); ++i)
                goods.setValue(i, q.value(i));
            added.append(receiptLine(goods));
        }
    } catch (const DbError &e) {
        // A failed read shows the error and adds nothing, since the lines are appended only after
        // the loop.
        Messages::error(e.text(), Caption);
        return 0;
    }
    // All lines go in with one call.
    lines().appendLines(ReceiptFields, added);
    return int(added.size());
}

// ------------------------------------------------------------------ approval

QString PurchaseDocument::approvalRefusal(const Database &db, bool approve) const
{
    if (approve) {
        // What was paid goes with the total: paid against it, the unpaid rest would grow beyond
        // the goods and the supplier's account with it.
        const double total = Database::toNumber(storedHeader().value(QStringLiteral("ZJE")));
        // These are the stored figures, not the boxes. A total of 100 with -20 paid is refused.
        const double paid = Database::toNumber(storedHeader().value(paidField()));
        return Decimal::agreesInSign(total, paid) ? QString() : TextUtil::TypedNumberRefusal(TextUtil::NumberBox::Amount);
    }
    // A payment settled part of it: its own cancellation must come first.
    const QVariant settled = db.scalar(QStringLiteral("select HK from %1 where ID=?").arg(kind().headerTable), {number()});
    return Decimal::isZero(Database::toNumber(settled)) ? QString() : DocumentTexts::SettledCancelRefused;
}

void PurchaseDocument::applyEffects(Database &db, bool approve)
{
    // The warnings are cleared on each attempt, so a failed approval's warnings are not shown by
    // the next commit.
    m_warnings.clear();
    const double sign = effectSign(approve);
    // The document as stored: the save before the approval wrote it.
    const QVector<QSqlRecord> stored = db.rows(
        QStringLiteral("select SPBM, SCPH, YXQZ, SL, JE from %1 where ID=? order by %2")
            .arg(kind().lineTable, db.insertionOrder()),
        {number()});
    // The stock moves in on a receipt approval or a return cancellation, and out otherwise. Stock
    // going negative does not stop the posting; its warnings are kept and shown after the commit.
    StockPosting posting(db, {sign > 0 ? StockPosting::Direction::In : StockPosting::Direction::Out,
                              dm().PriceDecimals, StockPosting::Negative::Warn, NegativeStockText});
    QVector<StockLine> moves;
    moves.reserve(stored.size());
    for (const QSqlRecord &r : stored) {
        StockLine line;
        line.goodsCode = r.value(0).toString();
        line.batch = r.value(1).toString();
        line.expiry = r.value(2);
        line.quantity = Database::toNumber(r.value(3));
        line.value = Database::toNumber(r.value(4));
        moves << line;
    }
    posting.post(moves);
    m_warnings = posting.warnings();

    const auto head = db.rows(QStringLiteral("select GHSBM, ZJE, QK from %1 where ID=?").arg(kind().headerTable), {number()});
    // Without a header row, the supplier account is not touched.
    if (head.isEmpty())
        return;
    const QVariant supplier = head.first().value(0);
    // Relative, so another desk's posting in between is kept; then quantised as stored.
    const int found = db.execute(QStringLiteral("update BM_GHS set LJJE = COALESCE(LJJE, 0) + ?, "
                                                "ZHQK = COALESCE(ZHQK, 0) + ? where BM = ?"),
                                 {Decimal::quantize(sign * Database::toNumber(head.first().value(1))),
                                  Decimal::quantize(sign * Database::toNumber(head.first().value(2))), supplier});
    if (found == 0)
        return; // a supplier no longer in the list: nothing to post to
    // The sums are read back and written again through toNumber.
    const auto account = db.rows(QStringLiteral("select LJJE, ZHQK from BM_GHS where BM = ?"), {supplier});
    for (const QSqlRecord &a : account)
        db.execute(QStringLiteral("update BM_GHS set LJJE = ?, ZHQK = ? where BM = ?"),
                   {Database::toNumber(a.value(0)), Database::toNumber(a.value(1)), supplier});
}

void PurchaseDocument::approvalCommitted(bool)
{
    // exchange empties m_warnings as they are shown, so each warning appears once, after an
    // approval or a cancellation alike.
    for (const QString &text : std::exchange(m_warnings, {}))
        Messages::plain(text, Caption);
}
