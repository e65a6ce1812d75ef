/*
 * Holds the stocktake's rules outside any widget: lines come from stock rows, either all at once
 * through generate or one at a time when a typed or searched code fills a line from its row.
 * Editing a count or unit value recomputes that line's gain or loss, and every change re-sums the
 * header totals. On approval or cancellation, applyEffects reads the lines as saved and posts each
 * gain or loss through one StockPosting in the caller's transaction, keeping the negative-stock
 * warnings it returns. approvalCommitted shows those warnings only after the commit and then
 * empties the list. startLineFromGoods hands the batch the search found to the next fillLine
 * through m_foundBatch.
 */
#include "rules/stock/stocktakedocument.h"

#include "core/database.h"
#include "core/datamodule.h"
#include "core/decimal.h"
#include "core/goodslookup.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/textutil.h"
#include "rules/stock/stockbatch.h"
#include "rules/stock/stockposting.h"
#include "rules/documents/ruleoutcome.h"

namespace {

// The caption of every message box this document shows.
const QString Caption = QStringLiteral("提示");

// The fields a stock row gives a line, in the order of the generation's values.
const QStringList GeneratedFields{
    QStringLiteral("ID"),   QStringLiteral("SPBM"), QStringLiteral("SPMC"), QStringLiteral("TXM"),
    QStringLiteral("XH"),   QStringLiteral("DW"),   QStringLiteral("SCCJ"), QStringLiteral("SCPH"),
    QStringLiteral("YXQZ"), QStringLiteral("SL"),   QStringLiteral("XSL"),  QStringLiteral("YKSL"),
    QStringLiteral("JE"),   QStringLiteral("XJE"),  QStringLiteral("YKJE")};

} // namespace

// Passed to StockPosting as the warning text, so one copy is collected for each line that leaves
// its stock row below 0.
const QString StocktakeDocument::NegativeStockText = QStringLiteral("当前行数量不足，审核后库存将为负！");
// Shown by fillLine when the typed code has no stock row or no goods record.
const QString StocktakeDocument::UnknownCodeText = QStringLiteral("您输入的编码不存！");

// The kind is looked up by code and dereferenced without a check, so "PDD" must already be
// registered in DocumentKinds.
StocktakeDocument::StocktakeDocument(TDM_CS &dm, QObject *parent)
    : DocumentRecord(dm, *DocumentKinds::find(QStringLiteral("PDD")), parent)
{
}

// ------------------------------------------------------------------ save

QString StocktakeDocument::validate() const
{
    // The save itself checks nothing; the lines' totals must fit the amount range all the same.
    return m_totalsOutOfRange ? Decimal::RangeError::text() : QString();
}

// Refuses an empty stocktake with the kind's own text before checking the totals' range; validate
// alone lets an empty one through, which is why approval and printing can still save it.
QString StocktakeDocument::saveProblem() const
{
    if (lines().isEmpty())
        return kind().noLinesText;
    return validate();
}

void StocktakeDocument::recomputeTotals()
{
    // A closed document has no lines to sum, and during a load the header keeps the totals it was
    // read with.
    if (!isOpen() || isLoading())
        return;
    // Cleared first, so the flag reflects only the current sums and a refused save becomes
    // possible again once the lines fit.
    m_totalsOutOfRange = false;
    // The header totals are net gains and losses, not counted stock: lines with YKSL +2 and −3
    // give ZSL −1.
    for (const auto &[total, field] : {std::pair{"ZSL", "YKSL"}, std::pair{"ZJE", "YKJE"}}) {
        try {
            setHeaderQuietly(QLatin1String(total), lines().sum(QLatin1String(field)));
        } catch (const Decimal::RangeError &) {
            // An overflowing sum leaves the total empty rather than stale; the flag then makes
            // validate refuse the save.
            setHeaderQuietly(QLatin1String(total), QVariant());
            m_totalsOutOfRange = true;
        }
    }
    // Emitted once after both totals are set, even when one of them overflowed.
    emit totalsChanged();
}

// ------------------------------------------------------------------ lines

int StocktakeDocument::generate(bool includeZero)
{
    // Adds nothing and reads nothing once the stocktake is approved, so its lines match the stock
    // that was posted.
    if (!isOpen() || isApproved())
        return 0;
    // One joined read in stock order; a stock row whose goods are gone has no line to fill.
    QString sql = QStringLiteral("select k.SPBM, s.MC, s.TXM, s.XH, s.DW, s.SCCJ, k.SCPH, k.YXQZ, k.KCSL, k.KCJE, "
                                 "k.CBJJ from KC_KCDTB k join BM_SP s on s.BM = k.SPBM");
    // Only rows at exactly 0 are left out; rows below 0 are still listed, so they can be counted.
    if (!includeZero)
        sql += QStringLiteral(" where k.KCSL <> 0");
    // Orders by the database's insertion order, which the file calls stock order.
    sql += QStringLiteral(" order by k.") + dm().db().insertionOrder();
    QVector<QVector<QVariant>> added;
    QString error;
    try {
        QSqlQuery q = dm().db().exec(sql);
        // Read once; every generated line carries the document's number as its ID.
        const QVariant id = number();
        while (q.next()) {
            // Used twice, as book SL and as count XSL, so a new line starts with YKSL and YKJE at
            // 0 until a count is typed. JE takes the row's KCJE and XJE takes its CBJJ.
            const double quantity = Database::toNumber(q.value(8));
            added.append({id, q.value(0), q.value(1), q.value(2), q.value(3), q.value(4), q.value(5), q.value(6),
                          q.value(7), quantity, quantity, 0.0, Database::toNumber(q.value(9)),
                          Database::toNumber(q.value(10)), 0.0});
        }
    } catch (const DbError &e) {
        // Caught here so the append below still runs for the rows already read; the text is shown
        // only afterwards.
        error = e.text();
    }
    // The rows read before a failure stay as lines.
    if (!added.isEmpty()) {
        lines().appendLines(GeneratedFields, added);
        // Totals are re-summed only when something was added.
        recomputeTotals();
    }
    if (!error.isEmpty())
        Messages::error(QStringLiteral("生成失败！") + error, Caption);
    // The count of lines added, which after a failure is the number of rows read before it.
    return int(added.size());
}

void StocktakeDocument::fillLine(int row, const std::optional<QString> &batch)
{
    // The code as typed drives both lookups; the batch is the one the search found, or none when
    // the code was typed directly.
    const QString code = lines().value(row, QStringLiteral("SPBM")).toString();
    std::optional<QSqlRecord> stock;
    QVector<QSqlRecord> goods;
    try {
        stock = StockBatch::stockRow(dm().db(), code, batch);
        goods = dm().db().rows(QStringLiteral("select MC, TXM, XH, DW, SCCJ from BM_SP where BM=?"), {code});
    } catch (const DbError &e) {
        // A read failure drops the goods from the line just as an unknown code does, so no
        // half-filled line remains.
        RuleOutcome::readFailed(e).showFailure(Caption);
        dropRefusedGoods(row);
        return;
    }
    // Both records are required: goods that exist but have no stock row are refused too, since
    // there is no book figure to count against.
    if (!stock || goods.isEmpty()) {
        Messages::information(UnknownCodeText, Caption);
        dropRefusedGoods(row);
        return;
    }
    const QSqlRecord &g = goods.first();
    const double quantity = Database::toNumber(stock->value(QStringLiteral("KCSL")));
    // Positions must match GeneratedFields one for one, so adding a field means adding it in both
    // places. The layout matches generate: SL = XSL = KCSL, YKSL and YKJE start at 0, JE = KCJE
    // and XJE = CBJJ.
    const QVector<QVariant> values{number(),
                                   code,
                                   g.value(0),
                                   g.value(1),
                                   g.value(2),
                                   g.value(3),
                                   g.value(4),
                                   stock->value(QStringLiteral("SCPH")),
                                   stock->value(QStringLiteral("YXQZ")),
                                   quantity,
                                   quantity,
                                   0.0,
                                   Database::toNumber(stock->value(QStringLiteral("KCJE"))),
                                   Database::toNumber(stock->value(QStringLiteral("CBJJ"))),
                                   0.0};
    // The line keeps the code as it was typed.
    for (int i = 0; i < GeneratedFields.size(); ++i)
        if (GeneratedFields.at(i) != QLatin1String("SPBM"))
            lines().setValueQuietly(row, GeneratedFields.at(i), values.at(i));
}

void StocktakeDocument::computeLine(int row, const QString &changed)
{
    // Every figure is read from the line as it stands, so the value just typed is already
    // included.
    const auto value = [&](const char *f) { return Database::toNumber(lines().value(row, QLatin1String(f))); };
    try {
        // Only a count change moves YKSL. For example, SL 10 and XSL 8 give YKSL −2.
        if (changed == QLatin1String("XSL"))
            lines().setValueQuietly(row, QStringLiteral("YKSL"), Decimal::quantize(value("XSL") - value("SL")));
        // Runs for a count or a price change; with YKSL −2 and XJE 2.5 it gives YKJE −5.
        lines().setValueQuietly(row, QStringLiteral("YKJE"), Decimal::quantize(value("YKSL") * value("XJE")));
    } catch (const Decimal::RangeError &) {
        // Each figure fits, their product does not: the line keeps what it held.
        Messages::information(Decimal::RangeError::text(), Caption);
        // Refused as a whole, so the line's figures stay consistent with one another.
        lines().refuseChange(row);
    }
}

bool StocktakeDocument::countRefused(int row)
{
    const QVariant typed = lines().value(row, QStringLiteral("XSL"));
    // A count of exactly 0 is accepted; only a count below 0 is refused.
    if (Decimal::compare(Database::toNumber(typed), 0) >= 0)
        return false;
    // Nothing is counted below 0; the line keeps the count it had.
    Messages::information(TextUtil::TypedNumberRefusal(TextUtil::NumberBox::Number), Caption);
    // No recomputation follows, because lineFieldChanged returns as soon as this reports a
    // refusal.
    lines().refuseChange(row);
    return true;
}

void StocktakeDocument::lineFieldChanged(int row, const QString &changed)
{
    // The found batch is taken out and cleared in one step, so it applies to this fill only; a
    // code typed later finds its row without a batch.
    if (changed == QLatin1String("SPBM"))
        fillLine(row, std::exchange(m_foundBatch, std::nullopt));
    else if (changed == QLatin1String("XSL") && countRefused(row))
        return;
    else if (changed == QLatin1String("XSL") || changed == QLatin1String("XJE"))
        computeLine(row, changed);
    // Any other field, a typed YKJE for example, only re-sums the totals.
    recomputeTotals();
}

std::optional<LineRule> StocktakeDocument::lineRule() const
{
    LineRule rule;
    // XJE is the line's only price, and it is also the unit value that computeLine multiplies by
    // YKSL.
    rule.prices = {{QStringLiteral("XJE"), QStringLiteral("单价")}};
    rule.amount = {QStringLiteral("YKJE"), QStringLiteral("盈亏金额")};
    rule.price = {QStringLiteral("XJE"), QStringLiteral("单价")};
    // The gain or loss quantity YKSL stands as the line's quantity, not the counted XSL.
    rule.quantity = {QStringLiteral("YKSL"), QStringLiteral("盈亏数量")};
    rule.pricePlaces = dm().PriceDecimals;
    // A typed gain or loss in value of a batch counted right revalues it.
    rule.amountWithoutQuantity = true;
    return rule;
}

QVector<QSqlRecord> StocktakeDocument::searchGoods(const QString &text)
{
    // Two rows, in any order, tell one match from several: the chooser lists them itself.
    const Database &db = dm().db();
    // The lookup supplies the SQL condition and its bound values, which are appended after
    // "where".
    const GoodsLookup::Condition c = GoodsLookup::stock(db, text);
    QString sql = QStringLiteral("select s.BM, k.SPBM, k.SCPH from BM_SP s join KC_KCDTB k on k.SPBM = s.BM where ")
                  + c.sql;
    // With negative stock forbidden, rows at exactly 0 are not offered; rows below 0 still are.
    if (Settings::isOn(Settings::ForbidNegativeStock))
        sql += QStringLiteral(" and k.KCSL <> 0");
    return db.rows(sql + QStringLiteral(" limit 2"), c.values);
}

void StocktakeDocument::startLineFromGoods(int row, const QSqlRecord &goods)
{
    // The line takes the stock row the search found, not another batch of its goods.
    m_foundBatch = goods.value(QStringLiteral("SCPH")).toString();
    // The base call is where the code reaches the line, and through lineFieldChanged the fill uses
    // the batch set just above.
    DocumentRecord::startLineFromGoods(row, goods);
    // Reset afterwards, so a batch that no fill used cannot reach a later typed code.
    m_foundBatch.reset();
}

QString StocktakeDocument::goodsNotFoundText() const
{
    // Replaces the base class's not-found text with the stocktake's own wording.
    return QStringLiteral("您输入的商品不存在！");
}

// ------------------------------------------------------------------ approval

void StocktakeDocument::applyEffects(Database &db, bool approve)
{
    // Cleared on every run, so a retried approval does not show an earlier attempt's texts.
    m_warnings.clear();
    // The stocktake as stored: the save before the approval wrote it.
    const QVector<QSqlRecord> stored =
        db.rows(QStringLiteral("select SPBM, SCPH, YXQZ, SL, YKSL, YKJE, JE from PDD_MX where ID=? order by %1")
                    .arg(db.insertionOrder()),
                {number()});
    // Approval moves each row by its gain or loss; cancellation posts the same figures Out, taking
    // them back. Cost is rounded to 2 decimals, and stock going below 0 only warns.
    StockPosting posting(db, {approve ? StockPosting::Direction::In : StockPosting::Direction::Out, 2,
                              StockPosting::Negative::Warn, NegativeStockText});
    QVector<StockLine> moves;
    moves.reserve(stored.size());
    for (const QSqlRecord &r : stored) {
        StockLine line;
        line.goodsCode = r.value(0).toString();
        line.batch = r.value(1).toString();
        line.expiry = r.value(2);
        // The posting moves the row by YKSL, not by the count: with SL 10 and XSL 8, posting In
        // moves −2.
        line.quantity = Database::toNumber(r.value(4));
        line.value = Database::toNumber(r.value(5));
        // Example: with book 10 at JE 25, YKSL −2 and YKJE −5, an untouched row becomes 8 at value
        // 20. If one unit sold since the count, the row becomes 7 and −5 is added to its current
        // value.
        if (approve) {
            // The counted value replaces the book value only while the row is as it was counted.
            line.bookQuantity = Database::toNumber(r.value(3));
            line.bookValue = Database::toNumber(r.value(6));
        }
        moves << line;
    }
    // A DbError from the posting propagates out before the line below, so the warnings stay empty
    // and the caller rolls its transaction back.
    posting.post(moves);
    m_warnings = posting.warnings();
}

void StocktakeDocument::approvalCommitted(bool)
{
    // Each text is shown after the commit whatever the direction, since the flag is ignored;
    // exchange empties the list so a second call shows nothing.
    for (const QString &text : std::exchange(m_warnings, {}))
        Messages::plain(text);
}
