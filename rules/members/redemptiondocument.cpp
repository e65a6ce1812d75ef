/*
 * Keeps a points-redemption document's lines and totals in step while the user types, and moves
 * goods stock and member points when it is approved or cancelled. A typed goods code fills its
 * line from BM_JFSP with quantity 1. A quantity change reads the goods' unit points again and
 * multiplies them by the quantity. Each handled change then recomputes ZSL and BCJF.
 * approvalRefusal checks the stored lines and the member's current SYJF before applyEffects posts
 * stock and points from the stored rows of this document number. m_filling marks changes this
 * class makes itself, so lineFieldChanged ignores them.
 */
#include "rules/members/redemptiondocument.h"

#include "core/database.h"
#include "core/datamodule.h"
#include "core/decimal.h"
#include "core/messages.h"
#include "core/textutil.h"
#include "rules/members/memberaccount.h"
#include "rules/documents/ruleoutcome.h"

#include <QSqlRecord>

namespace {

const QString Goods = QStringLiteral("SPBM");
const QString Quantity = QStringLiteral("SL");
const QString Points = QStringLiteral("JF");

} // namespace

RedemptionDocument::RedemptionDocument(TDM_CS &dm, QObject *parent)
    : DocumentRecord(dm, redemptionKind(), parent)
{
}

DocumentKind RedemptionDocument::redemptionKind()
{
    // The DJFD kind is dereferenced without a check, so it has to be among DocumentKinds.
    return *DocumentKinds::find(QStringLiteral("DJFD"));
}

void RedemptionDocument::applyDefaults()
{
    try {
        // Only the first company-info row counts: its default customer code goes to KHBM and its
        // name to KH.
        const auto rows = dm().db().rows(QStringLiteral("select MR_KH, MR_KHMC from BM_GSXX"));
        if (!rows.isEmpty()) {
            setHeaderQuietly(QStringLiteral("KHBM"), rows.first().value(0).toString());
            setHeaderQuietly(QStringLiteral("KH"), rows.first().value(1).toString());
        }
    } catch (const DbError &e) {
        // The boxes stay empty, and the user is told why.
        RuleOutcome::readFailed(e).showFailure(QStringLiteral("提示"));
    }
}

void RedemptionDocument::lineFieldChanged(int row, const QString &field)
{
    // While m_filling is set, the change comes from this class's own fill or points update;
    // reacting would start a second fill or a quantity check in the middle of the first.
    if (m_filling)
        return;
    if (field == Goods) {
        fillLineFromGoods(row);
    } else if (field == Quantity) {
        // Goods are only given out: a count of 0 or below would hand points back.
        const QVariant typed = lines().value(row, Quantity);
        double quantity = 0;
        bool number = false;
        // A value typed in the box arrives as a string and is parsed by the quantity rules. A
        // non-string value, such as the 1.0 a fill sets, is converted directly. A null leaves
        // number false and is refused. For example, "0" parses to 0, the comparison gives 0 <= 0,
        // and refuseChange restores the row.
        if (typed.typeId() == QMetaType::QString) {
            number = TextUtil::ParseTypedNumber(typed.toString(), TextUtil::NumberBox::Quantity, &quantity);
        } else if (!typed.isNull()) {
            quantity = Database::toNumber(typed);
            number = true;
        }
        if (!number || Decimal::compare(quantity, 0) <= 0) {
            Messages::information(TextUtil::TypedNumberRefusal(TextUtil::NumberBox::Quantity), QStringLiteral("提示"));
            lines().refuseChange(row);
            return;
        }
        // The points go with the quantity: when they cannot be counted (a read failure, a product
        // beyond the range, points the line rule refuses), the line keeps both as they were.
        const QVariant code = lines().value(row, Goods);
        bool counted = false;
        try {
            // For example, unit points 50 and quantity 3 give JF 150 after quantize. m_filling
            // covers the setValue so that the Points change returns early instead of recomputing
            // the totals halfway.
            const double each = Database::toNumber(
                dm().db().scalar(QStringLiteral("select JF from BM_JFSP where BM=?"), {code}));
            m_filling = true;
            counted = lines().setValue(row, Points,
                                       Decimal::quantize(each * Database::toNumber(lines().value(row, Quantity))));
            m_filling = false;
        } catch (const DbError &e) {
            // The flag is reset on every path, the catches included; left set, it would silence
            // every later line change.
            m_filling = false;
            RuleOutcome::readFailed(e).showFailure(QStringLiteral("提示"));
        } catch (const Decimal::RangeError &) {
            m_filling = false;
            Messages::information(Decimal::RangeError::text(), QStringLiteral("提示"));
        }
        // counted stays false after a read failure, a range error or a refusal by the line rule,
        // so the quantity edit is taken back as well and quantity and points keep agreeing.
        if (!counted) {
            lines().refuseChange(row);
            return;
        }
    }
    recomputeTotals();
}

void RedemptionDocument::fillLineFromGoods(int row)
{
    const QString code = lines().value(row, Goods).toString();
    QVector<QSqlRecord> found;
    try {
        found = dm().db().rows(QStringLiteral("select MC, JF, DW from BM_JFSP where BM=?"), {code});
    } catch (const DbError &e) {
        RuleOutcome::readFailed(e).showFailure(QStringLiteral("提示"));
        dropRefusedGoods(row);
        return;
    }
    if (found.isEmpty()) {
        // An unknown code and a failed read both drop the typed goods from the row.
        Messages::information(QStringLiteral("您输入的编码不存！"), QStringLiteral("提示"));
        dropRefusedGoods(row);
        return;
    }
    const QSqlRecord &g = found.first();
    m_filling = true;
    // ID ties the line to this document's number.
    lines().setValueQuietly(row, QStringLiteral("ID"), number());
    lines().setValueQuietly(row, QStringLiteral("SPMC"), g.value(0));
    lines().setValueQuietly(row, Points, Database::toNumber(g.value(1)));
    lines().setValueQuietly(row, QStringLiteral("DW"), g.value(2));
    // Quantity 1.0 is set while m_filling is on, so the quantity branch is skipped; JF already
    // holds the unit points, which equal points times 1. The caller then recomputes the totals.
    lines().setValue(row, Quantity, 1.0);
    m_filling = false;
}

std::optional<LineRule> RedemptionDocument::lineRule() const
{
    // A line's points are its price: never below 0. They are the points goods' own times the
    // quantity, read from the points goods as the quantity changes.
    LineRule rule;
    // Only the points column is declared, as a price; the rule names no amount or quantity column.
    rule.prices = {{Points, QStringLiteral("积分")}};
    return rule;
}

void RedemptionDocument::recomputeTotals()
{
    // During loading, the header keeps the values it was loaded with instead of sums over the
    // lines loaded so far.
    if (!isOpen() || isLoading())
        return;
    DocumentRecord::recomputeTotals(); // ZSL
    try {
        setHeaderQuietly(QStringLiteral("BCJF"), lines().sum(Points));
    } catch (const Decimal::RangeError &) {
        // A sum beyond the range leaves BCJF empty rather than holding a wrong figure.
        setHeaderQuietly(QStringLiteral("BCJF"), QVariant());
    }
    emit totalsChanged();
}

QString RedemptionDocument::approvalRefusal(const Database &db, bool approve) const
{
    // Cancelling is never refused here.
    if (!approve)
        return {};
    // Whatever wrote the stored lines: each gives goods out for points, never the other way.
    const auto stored = db.rows(QStringLiteral("select SL, JF from DJF_MX where ID = ?"), {number()});
    for (const QSqlRecord &line : stored) {
        // A quantity of 0 gives the quantity refusal; points of exactly 0 pass, and only negative
        // points are refused.
        if (Decimal::compare(Database::toNumber(line.value(0)), 0) <= 0)
            return TextUtil::TypedNumberRefusal(TextUtil::NumberBox::Quantity);
        if (Decimal::compare(Database::toNumber(line.value(1)), 0) < 0)
            return TextUtil::TypedNumberRefusal(TextUtil::NumberBox::Number);
    }
    // The member's points as they stand now, not as a box showed them.
    const auto rows = db.rows(QStringLiteral("select k.SYJF, z.BCJF from DJF_ZB z join BM_KH k on k.BM = z.KHBM "
                                             "where z.ID = ?"),
                              {number()});
    // When the join finds no row, the remaining points count as 0 and the needed points come from
    // the header box, so any positive BCJF is refused. With a row, SYJF 100 against BCJF 150 is
    // refused, while 150 against 150 passes.
    const double remaining = rows.isEmpty() ? 0 : Database::toNumber(rows.first().value(0));
    const double needed = rows.isEmpty() ? Database::toNumber(header(QStringLiteral("BCJF")))
                                         : Database::toNumber(rows.first().value(1));
    if (Decimal::compare(needed, remaining) > 0)
        return QStringLiteral("可兑换积分不足以兑换本单商品！");
    return {};
}

void RedemptionDocument::applyEffects(Database &db, bool approve)
{
    // The stored lines, once per goods: a goods on two lines moves by both quantities.
    try {
        // For example, goods A on two lines with 2 and 3 gives one row with 5; stock 10 becomes 5
        // on approval and returns to 10 on cancel.
        const auto goods = db.rows(QStringLiteral("select SPBM, sum(SL) from DJF_MX where ID = ? group by SPBM"), {number()});
        for (const QSqlRecord &g : goods) {
            // The stock is read, then written back as an absolute quantized value.
            const QVariant stock = db.scalar(QStringLiteral("select KCSL from BM_JFSP where BM = ?"), {g.value(0)});
            const double moved = Database::toNumber(g.value(1));
            db.execute(QStringLiteral("update BM_JFSP set KCSL = ? where BM = ?"),
                       {Decimal::quantize(Database::toNumber(stock) + (approve ? -moved : moved)), g.value(0)});
        }
    } catch (const std::exception &) {
        // Any failure in the stock step is rethrown as a DbError with a fixed code, distinct from
        // the one the points step uses.
        throw DbError(QStringLiteral("1"));
    }
    try {
        // With no header row, value(0) yields an empty record, so RedeemPoints gets an empty code
        // and 0 points.
        const QSqlRecord h = db.rows(QStringLiteral("select KHBM, BCJF from DJF_ZB where ID = ?"), {number()}).value(0);
        MemberAccount::RedeemPoints(db, h.value(0).toString(), approve, Database::toNumber(h.value(1)));
    } catch (const std::exception &) {
        throw DbError(QStringLiteral("4"));
    }
}
