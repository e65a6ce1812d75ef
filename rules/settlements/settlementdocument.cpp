/*
 * Builds receipts (customer side, kind SKD) and payments (supplier side, kind FKD) that settle the
 * open amounts QK of approved documents. Looking up a partner sets its code and the run-wide
 * reload switch, then its name, which loads that partner's open documents as lines with BCSK equal
 * to their debt. An edit to BCSK is checked against the sign of the line's QK and, when stored
 * value is used, against the balance m_balance. The sum then goes to SS or CS. On approval or
 * cancellation the stored lines are summed per document, the partner's account moves by the total,
 * and each document's QK and HK move by its share; cancellation uses the opposite sign.
 */
#include "rules/settlements/settlementdocument.h"

#include "core/database.h"
#include "core/datamodule.h"
#include "core/decimal.h"
#include "core/messages.h"
#include "core/runvalues.h"
#include "core/textutil.h"
#include "rules/documents/ruleoutcome.h"
#include "rules/members/memberaccount.h"

#include <QHash>
#include <QSet>

namespace {

const QString Caption = QStringLiteral("提示");
const QString SettledNow = QStringLiteral("BCSK");
const QString Kind = QStringLiteral("DJLX");
// A line names the document it settles by DJLX, the kind text of a Source, and DJ_ID, that
// document's number.
const QString Settled = QStringLiteral("DJ_ID");
const QString Paid = QStringLiteral("SS");
const QString FromStoredValue = QStringLiteral("CS");

const DocumentKind &kindOf(SettlementDocument::Side side)
{
    // The kind is looked up once per construction and used as found.
    return *DocumentKinds::find(side == SettlementDocument::Side::Customer ? QStringLiteral("SKD")
                                                                           : QStringLiteral("FKD"));
}

// Documents compare as their tables do: the number without regard to case.
QString documentKey(const QString &kindText, const QString &number)
{
    // The newline keeps kind and number apart, and upper-casing makes "xs01" and "XS01" the same
    // document.
    return kindText + QLatin1Char('\n') + number.toUpper();
}

bool isApprovedFlag(const QVariant &sh)
{
    // Both "T" and "t" count as approved.
    return sh.toString().compare(QLatin1String("T"), Qt::CaseInsensitive) == 0;
}

} // namespace

SettlementDocument::SettlementDocument(TDM_CS &dm, Side side, QObject *parent)
    : DocumentRecord(dm, kindOf(side), parent)
    , m_side(side)
{
    // m_useStoredValue is derived from the stored header: CS non-zero and SS zero. A receipt saved
    // with CS 50 and SS 0 therefore reopens with its stored-value box ticked.
    connect(this, &DocumentRecord::loaded, this, [this] {
        // A number opened shows what is stored; only a new one loads open documents by itself.
        setReloadSwitch(isOpen() && isNewNumber() ? QStringLiteral("T") : QStringLiteral("F"));
        // The box follows the stored receipt, so an edit keeps its amount where it was.
        m_useStoredValue = hasStoredValue() && !Decimal::isZero(Database::toNumber(header(FromStoredValue)))
                           && Decimal::isZero(Database::toNumber(header(Paid)));
        refreshBalance();
        emit storedValueUseChanged(m_useStoredValue);
    });
}

QString SettlementDocument::partnerTable() const
{
    return m_side == Side::Customer ? QStringLiteral("BM_KH") : QStringLiteral("BM_GHS");
}

const QVector<SettlementDocument::Source> &SettlementDocument::sources() const
{
    // sign is applied twice: a return's open amount enters the lines negated in loadOpenBills, and
    // its settlement is negated again in applyEffects, so the return's own QK falls. paidField is
    // the column read beside ZJE for the line.
    static const QVector<Source> customer{{QStringLiteral("销售出库单"), QStringLiteral("XSD_ZB"), QStringLiteral("SS"), 1},
                                          {QStringLiteral("销售退货单"), QStringLiteral("XTD_ZB"), QStringLiteral("SF"), -1}};
    static const QVector<Source> supplier{{QStringLiteral("采购入库单"), QStringLiteral("RKD_ZB"), QStringLiteral("SF"), 1},
                                          {QStringLiteral("采购退货单"), QStringLiteral("THD_ZB"), QStringLiteral("SS"), -1}};
    return m_side == Side::Customer ? customer : supplier;
}

QString SettlementDocument::reloadSwitch() const
{
    // These are run-wide values, so every open receipt or payment of the same side shares them.
    // "F" stops setPartnerName from loading bills.
    return m_side == Side::Customer ? ReceiptReloadBills : PaymentReloadBills;
}

void SettlementDocument::setReloadSwitch(const QString &value)
{
    (m_side == Side::Customer ? ReceiptReloadBills : PaymentReloadBills) = value;
}

void SettlementDocument::initNewHeader()
{
    DocumentRecord::initNewHeader();
    setHeaderQuietly(partnerNameField(), QString());
    setHeaderQuietly(QStringLiteral("BZ"), QString());
    // Approval binds these; a receipt that never had its box clicked still holds numbers.
    setHeaderQuietly(Paid, 0.0);
    if (hasStoredValue())
        setHeaderQuietly(FromStoredValue, 0.0);
}

void SettlementDocument::setBalance(double balance)
{
    // Unlike takeBalance, this also turns stored value off when the CS already taken exceeds the
    // new balance.
    takeBalance(balance);
    keepWithinBalance();
}

void SettlementDocument::takeBalance(double balance)
{
    m_balance = balance;
    emit balanceChanged(balance);
}

void SettlementDocument::keepWithinBalance()
{
    // For example, with CS 120 and a balance of 100 the user is told, and setUseStoredValue(false)
    // moves the 120 over to SS.
    if (!isOpen() || !hasStoredValue() || isApproved() || !m_useStoredValue
        || Decimal::compare(Database::toNumber(header(FromStoredValue)), m_balance) <= 0)
        return;
    Messages::information(MemberAccount::StoredValueShortText, Caption);
    setUseStoredValue(false);
}

void SettlementDocument::refreshBalance()
{
    // The balance stays 0 without stored value, on a closed document, or when no partner code is
    // set.
    double balance = 0;
    const QString code = header(partnerCodeField()).toString();
    if (hasStoredValue() && isOpen() && !code.isEmpty()) {
        try {
            balance = Database::toNumber(
                dm().db().scalar(QStringLiteral("select ZHYE from BM_KH where BM=?"), {code}));
        } catch (const DbError &e) {
            // Not a balance of 0: the box keeps what it showed and the user is told.
            RuleOutcome::readFailed(e).showFailure(Caption);
            return;
        }
    }
    // What a stored receipt holds is shown as it is; its approval checks the balance again.
    takeBalance(balance);
}

bool SettlementDocument::lookupPartner(const QString &code)
{
    if (!isOpen() || isApproved() || code.isEmpty())
        return false;
    QVector<QSqlRecord> found;
    try {
        found = dm().db().rows(QStringLiteral("select * from %1 where BM=?").arg(partnerTable()), {code});
    } catch (const DbError &e) {
        // Not "not found": the boxes keep what was typed.
        RuleOutcome::readFailed(e).showFailure(Caption);
        return false;
    }
    if (found.isEmpty()) {
        Messages::plain(QStringLiteral("您所输入的编码不存在！"), Caption);
        setHeader(partnerCodeField(), QString());
        setHeader(partnerNameField(), QString());
        return false;
    }
    const QSqlRecord &row = found.first();
    setHeader(partnerCodeField(), row.value(QStringLiteral("BM")).toString());
    // The switch has to be "T" before the name is set, because setPartnerName loads open bills
    // only when it is not "F".
    setReloadSwitch(QStringLiteral("T"));
    setPartnerName(row.value(QStringLiteral("MC")).toString());
    if (hasStoredValue())
        setBalance(Database::toNumber(row.value(QStringLiteral("ZHYE"))));
    return true;
}

void SettlementDocument::setPartnerCode(const QString &code)
{
    setHeader(partnerCodeField(), code);
}

void SettlementDocument::setPartnerName(const QString &name)
{
    // A refused name change skips the reload.
    if (!setHeader(partnerNameField(), name))
        return;
    if (reloadSwitch() != QLatin1String("F"))
        loadOpenBills();
}

void SettlementDocument::loadOpenBills()
{
    if (!isOpen() || isApproved())
        return;
    const Database &db = dm().db();
    const QString partner = header(partnerCodeField()).toString();
    // Everything is read before the lines change: half a list would look complete.
    QVector<QSqlRecord> stored;
    QVector<QVector<QSqlRecord>> open;
    try {
        // The stored lines come back first, so lines the user saved before keep their BCSK.
        stored = db.rows(QStringLiteral("select * from %1 where ID=? order by %2").arg(kind().lineTable, db.insertionOrder()),
                         {number()});
        for (const Source &s : sources()) {
            open.append(db.rows(QStringLiteral("select ID, RQ, JBR, ZDR, ZSL, ZJE, %1, QK, BZ from %2 "
                                               "where %3=? and SH='T' and QK<>0 order by %4")
                                    .arg(s.paidField, s.table, partnerCodeField(), db.insertionOrder()),
                                {partner}));
        }
    } catch (const DbError &e) {
        RuleOutcome::readFailed(e).showFailure(Caption);
        return;
    }
    // reset drops any unsaved lines and shows the stored ones again.
    lines().reset(stored);
    QSet<QString> present;
    for (int row = 0; row < lines().count(); ++row)
        present.insert(documentKey(lines().value(row, Kind).toString(), lines().value(row, Settled).toString()));

    static const QStringList fields{QStringLiteral("ID"), Kind, Settled, QStringLiteral("RQ"), QStringLiteral("JBR"),
                                    QStringLiteral("ZDR"), QStringLiteral("ZSL"), QStringLiteral("ZJE"), Paid,
                                    QStringLiteral("QK"), SettledNow, QStringLiteral("BZ")};
    QVector<QVector<QVariant>> added;
    for (int i = 0; i < sources().size(); ++i) {
        const Source &s = sources().at(i);
        for (const QSqlRecord &r : open.at(i)) {
            const QString id = r.value(0).toString();
            // A reload keeps a document the receipt already lists once.
            if (!present.contains(documentKey(s.kindText, id))) {
                // Column 7 is QK in the select above. A return owing 30 enters as a line with QK
                // −30 and BCSK −30, which is the whole open amount settled by default.
                const double debt = Decimal::quantize(s.sign * Database::toNumber(r.value(7)));
                // The values follow the order of fields: BCSK starts equal to the debt, and the
                // document's own BZ comes last.
                added.append({number(), s.kindText, id, r.value(1), r.value(2), r.value(3), r.value(4), r.value(5),
                              r.value(6), debt, debt, r.value(8)});
            }
        }
    }
    if (!added.isEmpty())
        lines().appendLines(fields, added);
}

// For example, lines summing to 80 against a balance of 50 are refused. With a sum of 40, use=true
// sets CS to 40 and SS to 0, and use=false moves the 40 back to SS.
bool SettlementDocument::setUseStoredValue(bool use)
{
    if (!isOpen() || !hasStoredValue() || isApproved())
        return false;
    double sum = 0;
    try {
        sum = lines().sum(SettledNow);
    } catch (const Decimal::RangeError &) {
        Messages::information(Decimal::RangeError::text(), Caption);
        return false;
    }
    if (use && Decimal::compare(sum, m_balance) > 0) {
        Messages::information(MemberAccount::StoredValueShortText, Caption);
        return false;
    }
    m_useStoredValue = use;
    setHeader(use ? FromStoredValue : Paid, sum);
    setHeader(use ? Paid : FromStoredValue, 0.0);
    emit storedValueUseChanged(use);
    emit totalsChanged();
    return true;
}

void SettlementDocument::lineFieldChanged(int row, const QString &field)
{
    if (field == SettledNow) {
        // Each refusal leaves the line with what it settled before.
        const auto refuse = [&](const QString &text) {
            Messages::information(text, Caption);
            lines().refuseChange(row);
        };
        const QVariant typed = lines().value(row, SettledNow);
        double value = 0;
        QString problem;
        // Typed text is parsed as money, with the parser's own refusal text. Other values are
        // range-checked and cut to cents below.
        if (typed.typeId() == QMetaType::QString
            && !TextUtil::ParseTypedMoney(typed.toString(), &value, &problem)) {
            refuse(problem);
            return;
        }
        if (typed.typeId() != QMetaType::QString) {
            value = Database::toNumber(typed);
            if (!Decimal::inRange(value)) {
                refuse(Decimal::RangeError::text());
                return;
            }
            // Money is typed in cents: the document moves by what the line shows.
            value = Decimal::toCents(value);
        }
        // Settling against the open amount would move money the other way.
        if (!Decimal::agreesInSign(Database::toNumber(lines().value(row, QStringLiteral("QK"))), value)) {
            refuse(TextUtil::TypedNumberRefusal(TextUtil::NumberBox::Amount));
            return;
        }
        // The value is set quietly, so this handler is not entered again for its own write.
        lines().setValueQuietly(row, SettledNow, value);
        if (hasStoredValue() && m_useStoredValue && !isApproved()) {
            double sum = 0;
            try {
                sum = lines().sum(SettledNow);
            } catch (const Decimal::RangeError &) {
                sum = m_balance + 1; // beyond any balance
            }
            if (Decimal::compare(sum, m_balance) > 0) {
                refuse(MemberAccount::StoredValueShortText);
                return;
            }
        }
    }
    // This also runs for fields other than BCSK and after an accepted BCSK.
    recomputeTotals();
}

void SettlementDocument::recomputeTotals()
{
    if (!isOpen())
        return;
    // The stored amounts stand while loading and once approved; a receipt whose last line went
    // keeps its amounts (it cannot be saved).
    if (!isLoading() && !isApproved() && !lines().isEmpty()) {
        try {
            // The exact sum: the header moves the partner by what the lines move the documents.
            const double sum = lines().sum(SettledNow);
            const bool storedValue = hasStoredValue() && m_useStoredValue;
            setHeaderQuietly(storedValue ? FromStoredValue : Paid, sum);
            if (hasStoredValue())
                setHeaderQuietly(storedValue ? Paid : FromStoredValue, 0.0);
        } catch (const Decimal::RangeError &) {
            // Each line is within the range; the save refuses a sum beyond it.
        }
    }
    emit totalsChanged();
}

QString SettlementDocument::approvalRefusal(const Database &db, bool approve) const
{
    if (!approve)
        return {};
    // Whatever window wrote them, the stored lines settle with their open amount's sign.
    const auto stored = db.rows(QStringLiteral("select QK, BCSK from %1 where ID=?").arg(kind().lineTable), {number()});
    for (const QSqlRecord &line : stored) {
        const double settled = Database::toNumber(line.value(1));
        if (!Decimal::agreesInSign(Database::toNumber(line.value(0)), settled))
            return TextUtil::TypedNumberRefusal(TextUtil::NumberBox::Amount);
    }
    return {};
}

void SettlementDocument::applyEffects(Database &db, bool approve)
{
    // Approval adds to the settled amounts and cancellation subtracts the same stored figures.
    const double sign = approve ? 1.0 : -1.0;
    const auto header =
        db.rows(QStringLiteral("select %1 from %2 where ID=?").arg(partnerCodeField(), kind().headerTable), {number()});
    if (header.isEmpty())
        throw DbError(QStringLiteral("单据“%1”不存在！").arg(number()));
    const QString partner = header.first().value(0).toString();

    // What each document is settled by: the sum of its stored lines.
    struct Total
    {
        QString id;
        double amount = 0;
    };
    // Documents are grouped by source, in the order they first appear. at maps each document key
    // to its index, so duplicate lines for one document add up into a single total.
    QHash<QString, QVector<Total>> bySource;
    QHash<QString, int> at;
    const auto stored = db.rows(QStringLiteral("select DJLX, DJ_ID, BCSK from %1 where ID=? order by %2")
                                    .arg(kind().lineTable, db.insertionOrder()),
                                {number()});
    for (int row = 0; row < stored.size(); ++row) {
        const QString kindText = stored[row].value(0).toString();
        const QString id = stored[row].value(1).toString();
        const double amount = Database::toNumber(stored[row].value(2));
        const bool known = std::any_of(sources().begin(), sources().end(),
                                       [&](const Source &s) { return s.kindText == kindText; });
        // A line with an unknown kind or no number passes only when it settles 0. The row in the
        // message counts from 1.
        if (!known || id.isEmpty()) {
            if (Decimal::isZero(amount))
                continue;
            throw DbError(QStringLiteral("第%1行没有单据！").arg(row + 1));
        }
        QVector<Total> &totals = bySource[kindText];
        const QString key = documentKey(kindText, id);
        auto it = at.find(key);
        if (it == at.end()) {
            it = at.insert(key, totals.size());
            totals.append({id, 0});
        }
        totals[*it].amount = Decimal::quantize(totals[*it].amount + amount);
    }

    double settled = 0;
    for (const QVector<Total> &totals : std::as_const(bySource)) {
        for (const Total &t : totals)
            settled = Decimal::quantize(settled + t.amount);
    }
    // The partner moves before any document, inside the same transaction, so a later refusal on a
    // document throws after the partner update.
    settlePartner(db, partner, sign, settled);
    for (const Source &s : sources()) {
        const QVector<Total> totals = bySource.value(s.kindText);
        if (totals.isEmpty())
            continue;
        // The queries are prepared once per source and run once for each document it settles.
        QSqlQuery read = db.prepare(
            QStringLiteral("select SH, %1, QK, HK from %2 where ID=?").arg(partnerCodeField(), s.table));
        QSqlQuery write = db.prepare(QStringLiteral("update %1 set QK=?, HK=? where ID=?").arg(s.table));
        const QString otherPartner = m_side == Side::Customer ? QStringLiteral("不是该客户的单据！")
                                                              : QStringLiteral("不是该供货商的单据！");
        for (const Total &t : totals) {
            db.run(read, {t.id});
            if (!read.next())
                throw DbError(QStringLiteral("%1“%2”不存在！").arg(s.kindText, t.id));
            if (!isApprovedFlag(read.value(0)))
                throw DbError(QStringLiteral("%1“%2”未审核！").arg(s.kindText, t.id));
            if (read.value(1).toString().compare(partner, Qt::CaseInsensitive) != 0)
                throw DbError(QStringLiteral("%1“%2”").arg(s.kindText, t.id) + otherPartner);
            // A return's line carries −QK: settling it lowers what is owed back the other way.
            const double settled = Decimal::quantize(sign * s.sign * t.amount);
            const double debt = Decimal::quantize(Database::toNumber(read.value(2)) - settled);
            const double paid = Decimal::quantize(Database::toNumber(read.value(3)) + settled);
            // finish() ends the read's result set before the update of the same row runs.
            read.finish();
            db.run(write, {debt, paid, t.id});
        }
    }
}

void SettlementDocument::settlePartner(Database &db, const QString &partner, double sign, double settled)
{
    // The stored-value amount is the stored receipt's, read in this transaction, not the box's
    // text.
    const double fromStoredValue =
        hasStoredValue() ? Database::toNumber(db.scalar(QStringLiteral("select CS from %1 where ID=?")
                                                            .arg(kind().headerTable),
                                                        {number()}))
                         : 0.0;
    if (hasStoredValue()) {
        // An unknown customer stops the posting before any account is touched.
        if (!db.scalar(QStringLiteral("select 1 from BM_KH where BM=?"), {partner}).isValid())
            throw DbError(QStringLiteral("客户编码“%1”不存在！").arg(partner));
        // The account moves by exactly what the documents' open amounts moved by. The balance the
        // window showed may have been spent since; a cancellation takes back what a receipt of
        // returns put into it only while it is still there.
        MemberAccount::SettleAccount(db, partner, sign > 0, settled, fromStoredValue,
                                     sign > 0 ? MemberAccount::StoredValueShortText : StoredValueTakenBackText);
        return;
    }
    const auto rows = db.rows(QStringLiteral("select ZHQK from BM_GHS where BM=?"), {partner});
    if (rows.isEmpty())
        throw DbError(QStringLiteral("供货商编码“%1”不存在！").arg(partner));
    // For example, approving a payment of 500 against a ZHQK of 800 leaves 300, and cancelling
    // adds the 500 back.
    const double debt = Decimal::quantize(Database::toNumber(rows.first().value(0)) - sign * settled);
    db.execute(QStringLiteral("update BM_GHS set ZHQK=? where BM=?"), {debt, partner});
}
