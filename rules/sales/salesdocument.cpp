/*
 * Keeps a sales document's customer, price level and line figures in step, and posts stock and the
 * customer account when it is approved or cancelled. The base document's signals drive the
 * customer state: a load takes the level and balances of the document's own customer, a change of
 * KHMC reloads them, and an approval state change reloads them from what the approval just posted.
 * A line is filled from the goods and stock tables when SPBM is set, priced through m_pricing, and
 * summed into the header totals after every field change. Approval builds a posted view of header
 * and lines, checks the payment parts, posts the stock moves and updates the customer account;
 * those balances wait in m_posted until approvalCommitted moves them to m_committed for the
 * refresh that follows.
 */
#include "rules/sales/salesdocument.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/decimal.h"
#include "core/goodslookup.h"
#include "core/messages.h"
#include "core/schema.h"
#include "core/settings.h"
#include "rules/documents/documenttexts.h"
#include "rules/members/memberaccount.h"
#include "rules/sales/payment.h"
#include "rules/sales/scalebarcode.h"
#include "rules/stock/stockbatch.h"
#include "rules/stock/stockposting.h"
#include "rules/documents/ruleoutcome.h"

#include <utility>

namespace {

const QString Caption = QStringLiteral("提示");
const QString CodeMissingText = QStringLiteral("您输入的编码不存在！");
const QString IncompleteText = QStringLiteral("您选择的商品部分资料未输入完整！");

// "Contains" for LIKE with its own wildcards taken literally.
QString containsPattern(const QString &text)
{
    // The backslash is escaped first; done after, the backslashes added for % and _ would be
    // doubled. Example: "5%_a" becomes "%5\%\_a%", matched with escape '\'.
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('%'), QLatin1String("\\%"));
    escaped.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

QVariant optionalNumber(const std::optional<double> &value)
{
    // An empty optional becomes a null QVariant, so TJFJE stays blank rather than 0.
    return value ? QVariant(*value) : QVariant();
}

} // namespace

SalesDocument::SalesDocument(TDM_CS &dm, QObject *parent)
    : SalesDocument(dm, *DocumentKinds::find(QStringLiteral("XSD")), SalesPricingPolicy::backOffice(dm.PriceDecimals),
                    parent)
{
}

SalesDocument::SalesDocument(TDM_CS &dm, DocumentKind kind, SalesPricingPolicy policy, QObject *parent)
    : DocumentRecord(dm, std::move(kind), parent)
    , m_pricing(policy, 0)
{
    readAmountPerPoint();
    connect(this, &DocumentRecord::loaded, this, [this] {
        // loaded can arrive with no document open; then the customer state is left as it was.
        if (!isOpen())
            return;
        readAmountPerPoint();
        takeOwnCustomer();
    });
    connect(this, &DocumentRecord::approvalStateChanged, this, [this] {
        loadCustomerInfo();
        // What an approval posted serves the refresh right after its commit, and nothing later.
        m_committed.reset();
    });
    connect(this, &DocumentRecord::headerChanged, this, [this](const QString &field) {
        // Only a change of the customer name reloads; loadCustomerInfo itself returns when KHMC is
        // empty.
        if (field == QLatin1String("KHMC"))
            loadCustomerInfo();
    });
}

void SalesDocument::readAmountPerPoint()
{
    try {
        m_pricing.setAmountPerPoint(SalesRules::readAmountPerPoint(dm().db()));
    } catch (const DbError &e) {
        // The lines that need it are refused as incomplete.
        m_pricing.setAmountPerPoint(0);
        RuleOutcome::readFailed(e).showFailure(Caption);
    }
}

void SalesDocument::setPriceLevel(int level)
{
    // Clamped into 0..PriceLevels-1; priceLevelChanged is emitted only when the level actually
    // moves.
    level = qBound(0, level, SalesRules::PriceLevels - 1);
    if (level == m_priceLevel)
        return;
    m_priceLevel = level;
    emit priceLevelChanged(level);
}

int SalesDocument::levelOfCustomer(const QString &code) const
{
    // An empty code and the walk-in customer get level 0 without a query; a JG that names no level
    // gives 0 through value_or.
    if (code.isEmpty() || code == Schema::WalkInCustomerCode)
        return 0;
    try {
        const QVariant jg = dm().db().scalar(QStringLiteral("select JG from BM_KH where BM=?"), {code});
        return SalesRules::priceLevelOf(jg.toString()).value_or(0);
    } catch (const DbError &e) {
        // The level shown stays; the user is told it could not be read.
        RuleOutcome::readFailed(e).showFailure(Caption);
        return m_priceLevel;
    }
}

// A document shows the level, discount and balances of its own customer, never those of the
// customer shown before it.
void SalesDocument::takeOwnCustomer()
{
    setPriceLevel(levelOfCustomer(header(QStringLiteral("KHBM")).toString()));
    // With no customer name, the discount goes back to 1 and both balances to 0, since
    // loadCustomerInfo would return without touching them.
    if (header(QStringLiteral("KHMC")).toString().isEmpty()) {
        m_customerDiscount = 1;
        m_balance = 0;
        m_debt = 0;
        emit customerInfoChanged();
    } else {
        loadCustomerInfo();
    }
}

void SalesDocument::keepPostedBalances(const QString &code, const MemberAccount::Balances &balances)
{
    // Held until approvalCommitted; applyEffects clears it at its start, so a posting that throws
    // leaves none behind.
    m_posted = PostedCustomer{code, balances};
}

void SalesDocument::approvalCommitted(bool approved)
{
    Q_UNUSED(approved)
    m_committed = std::exchange(m_posted, std::nullopt);
}

void SalesDocument::loadCustomerInfo()
{
    if (!isOpen() || header(QStringLiteral("KHMC")).toString().isEmpty())
        return;
    const QString code = header(QStringLiteral("KHBM")).toString();
    QVariant zk;
    QVariant debt;
    QVariant balance;
    // Taken only when the committed balances belong to the same customer code; any other customer
    // is read from BM_KH.
    if (m_committed && m_committed->code == code) {
        // The approval just committed wrote these, under the writers' lock: no need to read them.
        zk = m_committed->balances.discount;
        debt = m_committed->balances.debt;
        balance = m_committed->balances.balance;
    } else {
        QSqlRecord row;
        try {
            const auto rows = dm().db().rows(QStringLiteral("select ZK, ZHQK, ZHYE from BM_KH where BM=?"), {code});
            // A code not in BM_KH leaves the record empty, so ZK reads as invalid and the discount
            // becomes 1.
            if (!rows.isEmpty())
                row = rows.first();
        } catch (const DbError &e) {
            RuleOutcome::readFailed(e).showFailure(Caption);
            return;
        }
        zk = row.value(QStringLiteral("ZK"));
        debt = row.value(QStringLiteral("ZHQK"));
        balance = row.value(QStringLiteral("ZHYE"));
    }
    // A null or blank ZK counts as no discount, 1.0; a stored 0 is taken as 0.
    m_customerDiscount = zk.isNull() || zk.toString().trimmed().isEmpty() ? 1.0 : Database::toNumber(zk);
    m_debt = Database::toNumber(debt);
    m_balance = Database::toNumber(balance);
    emit customerInfoChanged();
}

QVector<QSqlRecord> SalesDocument::findCustomers(const QString &code, bool exact) const
{
    // The walk-in code is looked up exactly, so a contains search never lists every customer whose
    // fields hold that code.
    if (exact || code == Schema::WalkInCustomerCode)
        return dm().db().rows(QStringLiteral("select * from BM_KH where BM=?"), {code});
    const QString pattern = containsPattern(code);
    QStringList parts;
    // One condition per column, matched case-insensitively; the same pattern is bound once for
    // each of the five, and results come in code order.
    for (const char *column : {"BM", "KH", "MC", "JP", "DH"})
        parts << QStringLiteral("upper(%1) like upper(?) escape '\\'").arg(QLatin1String(column));
    return dm().db().rows(QStringLiteral("select * from BM_KH where %1 order by BM").arg(parts.join(QLatin1String(" or "))),
                          {pattern, pattern, pattern, pattern, pattern});
}

void SalesDocument::takeCustomer(const QSqlRecord &customer)
{
    const QString code = customer.value(QStringLiteral("BM")).toString();
    setHeader(QStringLiteral("KHBM"), code);
    setHeader(QStringLiteral("KHMC"), customer.value(QStringLiteral("MC")).toString());
    // The walk-in customer always goes to level 0; a customer whose JG names no level keeps the
    // current one.
    if (code == Schema::WalkInCustomerCode)
        setPriceLevel(0);
    else if (const auto level = SalesRules::priceLevelOf(customer.value(QStringLiteral("JG")).toString()))
        setPriceLevel(*level);
    // With lines present, the header totals are worked out again, as they depend on the customer
    // code.
    if (!lines().isEmpty())
        recomputeTotals();
}

void SalesDocument::doublePoints()
{
    try {
        // Example: JF 12.5 becomes 25; a doubling beyond the range is reported and JF keeps its
        // value.
        setHeader(QStringLiteral("JF"), Decimal::quantize(Database::toNumber(header(QStringLiteral("JF"))) * 2));
    } catch (const Decimal::RangeError &) {
        Messages::information(Decimal::RangeError::text(), Caption);
    }
}

void SalesDocument::halvePoints()
{
    setHeader(QStringLiteral("JF"), Decimal::quantize(Database::toNumber(header(QStringLiteral("JF"))) / 2));
}

void SalesDocument::loadUnusedNumber(const QString &number)
{
    // The loaded number may already be stored; stepPastUsedNumbers moves on to the first one that
    // is not.
    load(number);
    stepPastUsedNumbers();
}

void SalesDocument::stepPastUsedNumbers()
{
    const bool shortMode = dm().ShortBillNoMode == QLatin1String("T");
    // Every serial of the day at most once.
    for (int tries = 0; isOpen() && !isNewNumber() && tries < 100000; ++tries) {
        QString next;
        if (!stepNumber(number(), 1, shortMode, &next))
            return;
        load(next);
    }
}

void SalesDocument::initNewHeader()
{
    DocumentRecord::initNewHeader();
    // A new header starts with no customer name or note and the time of day as hh:mm; the counter
    // sale clears SJ again afterwards.
    setHeaderQuietly(QStringLiteral("KHMC"), QString());
    setHeaderQuietly(QStringLiteral("BZ"), QString());
    setHeaderQuietly(QStringLiteral("SJ"), Clock::now().toString(QStringLiteral("hh:mm")));
}

void SalesDocument::applyDefaults()
{
    // Only kinds that step past used numbers do so before the defaults are set.
    if (stepsPastUsedNumbers())
        stepPastUsedNumbers();
    readAmountPerPoint();
    QString code;
    QString name;
    try {
        // The default customer is the first BM_GSXX row; with no row or a failed read both fields
        // stay blank.
        const auto rows = dm().db().rows(QStringLiteral("select MR_KH, MR_KHMC from BM_GSXX"));
        if (!rows.isEmpty()) {
            code = rows.first().value(0).toString();
            name = rows.first().value(1).toString();
        }
    } catch (const DbError &e) {
        // No default customer then; the user is told why.
        RuleOutcome::readFailed(e).showFailure(Caption);
    }
    setHeaderQuietly(QStringLiteral("KHBM"), code);
    setHeaderQuietly(QStringLiteral("KHMC"), name);
    // takeOwnCustomer then takes the default customer's level and balances, or resets them when
    // the name is blank.
    takeOwnCustomer();
}

QVector<QSqlRecord> SalesDocument::searchGoods(const QString &text)
{
    // The stock lookup honours the forbid-negative-stock setting.
    return GoodsLookup::findStock(dm().db(), text, Settings::isOn(Settings::ForbidNegativeStock), 2);
}

void SalesDocument::startLineFromGoods(int row, const QSqlRecord &goods)
{
    // m_found holds the search row only while setting SPBM runs fillLine, which takes it through
    // takeFoundRow; the reset makes any later SPBM edit read the tables.
    m_found = goods;
    lines().setValueQuietly(row, QStringLiteral("ID"), number());
    lines().setValue(row, QStringLiteral("SPBM"),
                     goods.value(goods.contains(QStringLiteral("SPBM")) ? QStringLiteral("SPBM") : QStringLiteral("BM")));
    m_found.reset();
}

QString SalesDocument::lineRefusedText(bool noStock) const
{
    // noStock true gives the missing-code text; false the incomplete-goods text.
    return noStock ? CodeMissingText : IncompleteText;
}

void SalesDocument::refuseLine(int row, const QString &text)
{
    Messages::information(text, Caption);
    dropRefusedGoods(row);
}

void SalesDocument::lineFieldChanged(int row, const QString &field)
{
    // SPBM fills the whole line, SCPH takes the chosen batch's expiry and cost, any other field
    // recalculates the line from that field; the totals follow every change.
    if (field == QLatin1String("SPBM"))
        fillLine(row);
    else if (field == QLatin1String("SCPH"))
        takeBatch(row);
    else
        recalculate(row, field);
    recomputeTotals();
}

bool SalesDocument::readGoodsAndStock(const QString &code, std::optional<QSqlRecord> found, QSqlRecord *goods,
                                      std::optional<QSqlRecord> *stock) const
{
    // A search row of the stock lookup holds the goods and the batch it chose.
    if (found && found->contains(QStringLiteral("SCPH")) && found->contains(QStringLiteral("MC"))
        && found->contains(QStringLiteral("CBJJ"))) {
        *goods = *found;
        *stock = *found;
        return true;
    }
    std::optional<QString> batch;
    // A row with a batch but not the rest still steers the stock row to that batch.
    if (found && found->contains(QStringLiteral("SCPH")))
        batch = found->value(QStringLiteral("SCPH")).toString();
    *stock = StockBatch::stockRow(dm().db(), code, batch);
    const auto rows = dm().db().rows(QStringLiteral("select * from BM_SP where BM=?"), {code});
    if (!rows.isEmpty())
        *goods = rows.first();
    // Complete only when both a stock row and a goods row were found.
    return stock->has_value() && !goods->isEmpty();
}

void SalesDocument::fillLine(int row)
{
    const QString code = lines().value(row, QStringLiteral("SPBM")).toString();
    std::optional<QSqlRecord> stock;
    QSqlRecord goods;
    bool complete = false;
    try {
        complete = readGoodsAndStock(code, takeFoundRow(), &goods, &stock);
    } catch (const DbError &e) {
        RuleOutcome::readFailed(e).showFailure(Caption);
        // A read failure drops the line after the failure message, without the refusal text.
        dropRefusedGoods(row);
        return;
    }
    if (!complete) {
        // Goods or stock missing: the no-stock text.
        refuseLine(row, lineRefusedText(true));
        return;
    }
    const auto set = [this, row](const char *field, const QVariant &value) {
        lines().setValueQuietly(row, QLatin1String(field), value);
    };
    const auto copy = [&](const char *field, const char *from) { set(field, goods.value(QLatin1String(from))); };

    SalesLineFigures f;
    // The new line's figures start from the list price at the current level, the customer discount
    // with TDZ, the stock row's cost and the points flag and rule; priceNewLine false means the
    // goods lack what pricing needs.
    f.listPrice = SalesRules::listPrice(goods, m_priceLevel);
    f.discount = SalesRules::lineDiscount(m_customerDiscount, goods.value(QStringLiteral("TDZ")));
    f.cost = Database::toNumber(stock->value(QStringLiteral("CBJJ")));
    f.earnsPoints = SalesRules::flagIsTrue(goods.value(QStringLiteral("TJF")));
    f.pointsRule = goods.value(QStringLiteral("JFGZ")).toString();
    try {
        if (!m_pricing.priceNewLine(f)) {
            refuseLine(row, lineRefusedText(false));
            return;
        }
    } catch (const Decimal::RangeError &) {
        refuseLine(row, Decimal::RangeError::text());
        return;
    }
    set("ID", number());
    copy("SPMC", "MC");
    for (const char *field : {"TXM", "XH", "DW", "JX", "SCCJ", "TDZ", "TJF", "JFGZ"})
        copy(field, field);
    set("SCPH", stock->value(QStringLiteral("SCPH")));
    set("YXQZ", stock->value(QStringLiteral("YXQZ")));
    writeFigures(row, f);
}

// The chooser's batch after its goods code: the line takes that row's expiry and cost.
void SalesDocument::takeBatch(int row)
{
    const QString code = lines().value(row, QStringLiteral("SPBM")).toString();
    const QString batch = lines().value(row, QStringLiteral("SCPH")).toString();
    QVector<QSqlRecord> rows;
    try {
        rows = dm().db().rows(QStringLiteral("select * from KC_KCDTB where SPBM=? and coalesce(SCPH,'')=?"),
                              {code, batch});
    } catch (const DbError &e) {
        RuleOutcome::readFailed(e).showFailure(Caption);
        return;
    }
    // A batch with no stock row leaves the line as it is.
    if (rows.isEmpty())
        return;
    lines().setValueQuietly(row, QStringLiteral("YXQZ"), rows.first().value(QStringLiteral("YXQZ")));
    lines().setValueQuietly(row, QStringLiteral("JJ"), Database::toNumber(rows.first().value(QStringLiteral("CBJJ"))));
    // The new cost is taken in through the same recalculation as a change of JE.
    recalculate(row, QStringLiteral("JE"));
}

void SalesDocument::recalculate(int row, const QString &field)
{
    SalesLineFigures f = figures(row);
    bool counted = false;
    try {
        counted = m_pricing.recalculate(f, field);
    } catch (const Decimal::RangeError &) {
        // The line stays as it was, the typed figure too: the product is no amount.
        Messages::information(Decimal::RangeError::text(), Caption);
        lines().refuseChange(row);
        return;
    }
    writeFigures(row, f);
    // The figures are written even when not counted; the user is then told the line is incomplete.
    if (!counted)
        Messages::information(IncompleteText, Caption);
}

SalesLineFigures SalesDocument::figures(int row) const
{
    const auto num = [&](const char *field) { return Database::toNumber(lines().value(row, QLatin1String(field))); };
    SalesLineFigures f;
    f.listPrice = num("ZQDJ");
    f.quantity = num("SL");
    f.discount = num("ZK");
    f.unitPrice = num("DJ");
    f.amount = num("JE");
    f.cost = num("JJ");
    f.margin = num("ML");
    f.earnsPoints = SalesRules::flagIsTrue(lines().value(row, QStringLiteral("TJF")));
    const QVariant base = lines().value(row, QStringLiteral("TJFJE"));
    // A blank TJFJE stays an empty optional rather than 0, so writeFigures writes it back blank.
    if (!base.isNull() && !base.toString().trimmed().isEmpty())
        f.pointsBase = Database::toNumber(base);
    f.points = num("MXJF");
    f.pointsRule = lines().value(row, QStringLiteral("JFGZ")).toString();
    return f;
}

void SalesDocument::writeFigures(int row, const SalesLineFigures &f)
{
    const auto set = [this, row](const char *field, const QVariant &value) {
        lines().setValueQuietly(row, QLatin1String(field), value);
    };
    set("ZQDJ", f.listPrice);
    set("SL", f.quantity);
    set("ZK", f.discount);
    set("DJ", f.unitPrice);
    set("JE", f.amount);
    set("JJ", f.cost);
    set("ML", f.margin);
    set("TJFJE", optionalNumber(f.pointsBase));
    set("MXJF", f.points);
}

std::optional<LineRule> SalesDocument::lineRule() const
{
    LineRule rule;
    // Each field goes with its caption.
    rule.prices = {{QStringLiteral("ZQDJ"), QStringLiteral("原价")},
                   {QStringLiteral("ZK"), QStringLiteral("折扣率")},
                   {QStringLiteral("DJ"), QStringLiteral("单价")}};
    rule.amount = {QStringLiteral("JE"), QStringLiteral("金额")};
    rule.price = {QStringLiteral("DJ"), QStringLiteral("单价")};
    rule.quantity = {QStringLiteral("SL"), QStringLiteral("数量")};
    // Prices keep the decimals of the pricing policy's discounted price.
    rule.pricePlaces = m_pricing.policy().discountedPrice.places;
    // A weighing-scale label's amount is rounded to a tenth, and the weight it gives to hundredths.
    rule.amountSlack = 0.05;
    rule.quantityPlaces = 2;
    return rule;
}

void SalesDocument::recomputeTotals()
{
    if (!isOpen())
        return;
    // The line sums come first; points, debt and change are then worked out from ZJE, the line
    // points, the customer and the paid field.
    sumLineTotals();
    // A stored document shows its stored points: they may have been doubled.
    if (!isLoading()) {
        try {
            const SalesRules::Totals t = SalesRules::totals(
                Database::toNumber(header(QStringLiteral("ZJE"))), lines().sum(QStringLiteral("MXJF")),
                header(QStringLiteral("KHBM")).toString(), header(paidField()));
            setHeaderQuietly(QStringLiteral("JF"), t.points);
            setHeaderQuietly(QStringLiteral("QK"), t.debt);
            // ZL is written only when the document kind has it.
            if (hasHeaderField(QStringLiteral("ZL")))
                setHeaderQuietly(QStringLiteral("ZL"), t.change);
        } catch (const Decimal::RangeError &) {
            // Sums beyond the range: the save refuses the document with its own message.
            for (const char *field : {"JF", "QK", "ZL"}) {
                if (hasHeaderField(QLatin1String(field)))
                    setHeaderQuietly(QLatin1String(field), QVariant());
            }
        }
    }
    emit totalsChanged();
}

bool SalesDocument::enterBeforeSearch(const QString &text, int currentRow, EntryResult &result)
{
    // Only scale-label texts are handled here; false hands the text to the normal search.
    if (!ScaleBarcode::matches(text, ScaleBarcode::prefix()))
        return false;
    DocumentLines::LineId started = 0;
    // The result starts as not found, so every early return reports no line.
    result = EntryResult{EntryOutcome::NotFound, -1, {}};
    try {
        QVector<QSqlRecord> found;
        if (const std::optional<QString> barcode = ScaleBarcode::goodsBarcode(text, dm().ScaleBarcode)) {
            QString sql = QStringLiteral("select * from BM_SP s join KC_KCDTB k on k.SPBM = s.BM where s.TXM = ?");
            if (Settings::isOn(Settings::ForbidNegativeStock))
                sql += QStringLiteral(" and k.KCSL <> 0");
            const QVector<QSqlRecord> rows = dm().db().rows(sql, {*barcode});
            // StockBatch::choose gives the index of the batch to use, negative for none.
            if (const int chosen = StockBatch::choose(rows); chosen >= 0)
                found = {rows.at(chosen)};
        }
        if (found.isEmpty()) {
            Messages::information(CodeMissingText, Caption);
            return true;
        }
        const bool hasCurrent = currentRow >= 0 && currentRow < lines().count();
        // The line goes in at the current row, or at row 0 when there is none.
        const int at = lines().insertLine(hasCurrent ? currentRow : 0);
        // The line id survives rows shifting; rowOf gives a negative row once the fill has removed
        // the line.
        started = lines().lineId(at);
        startLineFromGoods(at, found.first());
        const int row = lines().rowOf(started);
        if (row < 0)
            return true; // the fill refused the goods and said why
        const SalesLineFigures filled = figures(row);
        const auto label = ScaleBarcode::parse(text, dm().ScaleBarcode, filled.unitPrice, filled.amount);
        SalesLineFigures f = filled;
        bool counted = label.has_value();
        if (counted) {
            // Quantity first, then amount, each through its own recalculation, so the label's
            // amount is what stands; the label's list price, when it has one, replaces the line's
            // afterwards.
            f.quantity = label->quantity;
            counted = m_pricing.recalculate(f, QStringLiteral("SL"));
            f.amount = label->amount;
            counted = counted && m_pricing.recalculate(f, QStringLiteral("JE"));
            if (label->listPrice)
                f.listPrice = *label->listPrice;
        }
        if (!counted) {
            refuseLine(row, IncompleteText);
            return true;
        }
        writeFigures(row, f);
        // The label's amount is what the buyer pays: the unit price follows it where it must.
        fitPriceToAmount(row);
        if (const QString problem = lineProblem(row); !problem.isEmpty()) {
            refuseLine(row, problem);
            return true;
        }
        recomputeTotals();
        result = EntryResult{EntryOutcome::LineAdded, row, {}};
    } catch (const DbError &e) {
        // The half-made line is found by its id and removed before the failure is shown.
        lines().removeLine(lines().rowOf(started));
        RuleOutcome::readFailed(e).showFailure(Caption);
        result = EntryResult{EntryOutcome::NotFound, -1, {}};
    } catch (const Decimal::RangeError &) {
        refuseLine(lines().rowOf(started), Decimal::RangeError::text());
        result = EntryResult{EntryOutcome::NotFound, -1, {}};
    }
    // True whatever the outcome: the text was a scale label and has been dealt with; result tells
    // whether a line came of it.
    return true;
}

ReceiptDocument SalesDocument::receipt(int currentLine) const
{
    ReceiptDocument r;
    r.header = headerValues();
    for (int row = 0; row < lines().count(); ++row)
        r.lines.append(lines().line(row));
    r.currentLine = currentLine;
    r.userCode = dm().CurrentUserCode;
    return r;
}

QString SalesDocument::approvalRefusal(const Database &db, bool approve) const
{
    // Approving is never refused here; only cancelling a sale that a customer receipt has partly
    // settled (HK not zero).
    if (approve)
        return {};
    Q_UNUSED(db)
    // A customer receipt settled part of it: cancelling and editing it would lose that part.
    const QVariant settled = storedHeader().value(QStringLiteral("HK"));
    return Decimal::isZero(Database::toNumber(settled)) ? QString() : DocumentTexts::SettledCancelRefused;
}

SalesDocument::PostedDocument SalesDocument::postedDocument(const Database &db, bool approve,
                                                            const QStringList &headerFields) const
{
    PostedDocument out;
    QVector<QVariantMap> posted;
    // An approval posts the shown header and lines; a cancellation posts the stored header and the
    // stored lines in insertion order.
    if (approve) {
        for (const QString &field : headerFields)
            out.header.insert(field, header(field));
        for (int row = 0; row < lines().count(); ++row)
            posted.append(lines().line(row));
    } else {
        for (const QString &field : headerFields)
            out.header.insert(field, storedHeader().value(field));
        for (const QSqlRecord &r : db.rows(QStringLiteral("select SPBM, SCPH, YXQZ, SL, JJ from %1 where ID=? order by %2")
                                               .arg(kind().lineTable, db.insertionOrder()),
                                           {number()})) {
            QVariantMap line;
            for (int i = 0; i < r.count(); ++i)
                line.insert(r.fieldName(i).toUpper(), r.value(i));
            posted.append(line);
        }
    }
    out.moves.reserve(posted.size());
    for (const QVariantMap &line : posted) {
        StockLine move;
        move.goodsCode = line.value(QStringLiteral("SPBM")).toString();
        // A blank line the navigator inserted holds no goods and moves no stock.
        if (move.goodsCode.isEmpty())
            continue;
        move.batch = line.value(QStringLiteral("SCPH")).toString();
        move.expiry = line.value(QStringLiteral("YXQZ"));
        move.quantity = Database::toNumber(line.value(QStringLiteral("SL")));
        // Example: JJ 2.5 with SL 3 gives a value of 7.5, quantized.
        move.value = Decimal::quantize(Database::toNumber(line.value(QStringLiteral("JJ"))) * move.quantity);
        out.moves.append(move);
    }
    return out;
}

void SalesDocument::applyEffects(Database &db, bool approve)
{
    // Cleared first, so a posting that throws leaves no balances for the commit to take.
    m_posted.reset();
    try {
        // An approval posts what its nested save writes: the shown header and lines. A
        // cancellation takes back what the approval posted: the stored ones.
        const PostedDocument posted = postedDocument(
            db, approve,
            {QStringLiteral("KHBM"), QStringLiteral("RQ"), QStringLiteral("ZJE"), QStringLiteral("QK"),
             QStringLiteral("SS_CZ"), QStringLiteral("JF"), QStringLiteral("SS"), QStringLiteral("SS_SK"),
             QStringLiteral("SS_DJQ")});
        const QVariantMap &head = posted.header;
        const auto figure = [&](const char *field) { return Database::toNumber(head.value(QLatin1String(field))); };
        const QString customer = head.value(QStringLiteral("KHBM")).toString();
        // Whatever window wrote the payment, its parts go with the amount due.
        if (approve)
            SalePayment::checkParts(head);
        const bool stop = Settings::isOn(Settings::ForbidNegativeStock);
        // An approval moves stock out and a cancellation back in, at the policy's cost decimals,
        // stopping or accepting negative stock as the setting says.
        StockPosting posting(db, {approve ? StockPosting::Direction::Out : StockPosting::Direction::In,
                                  m_pricing.policy().costPlaces,
                                  stop ? StockPosting::Negative::Stop : StockPosting::Negative::Accept,
                                  negativeStockText()});
        posting.post(posted.moves);
        // The last purchase date is the document's date, on a cancellation too.
        db.queue(QStringLiteral("update BM_KH set ZJRQ=? where BM=?"), {head.value(QStringLiteral("RQ")), customer});
        // The balance the window showed may have been spent at another till since; the posting
        // checks it as stored now.
        keepPostedBalances(customer, MemberAccount::UpdateMemberAccount(db, customer, approve, figure("ZJE"),
                                                                         figure("QK"), figure("SS_CZ"), figure("JF"),
                                                                         balanceShortText(approve)));
    } catch (const Decimal::RangeError &) {
        // An amount beyond the range fails the approval as a database error does, with the range
        // text.
        throw DbError(Decimal::RangeError::text());
    }
}
