/*
 * Holds the payment dialog's state and checks: five box texts with their enabled flags, the due
 * text, and the change worked out from them, plus the registry that finds the sale window being
 * paid. choose and setText keep the change and the pole display in step while typing. takeCaller
 * records the document the dialog was opened for, and confirm checks that the same window still
 * shows it, unapproved and with the same total, before writing the figures and approving.
 * checkParts and writeInto are the static side that the sale's approval uses.
 */
#include "rules/sales/payment.h"

#include "core/database.h"
#include "core/decimal.h"
#include "core/textutil.h"
#include "rules/documents/documentrecord.h"

QString PaymentCaller;

namespace PaymentTargets {

TargetRegistry<PaymentTarget> &callers()
{
    static TargetRegistry<PaymentTarget> r;
    return r;
}

PaymentTarget *find(const QString &caller)
{
    // Any tag other than "THT", the empty one included, is looked up under the front counter's
    // tag.
    return callers().find(caller == BackOfficeTag ? BackOfficeTag : FrontCounterTag);
}

} // namespace PaymentTargets

namespace {

const QString Zero = QStringLiteral("0.00");

// Cash and Combined both give the cash box; confirm never asks for Combined, and choose never
// passes it.
SalePayment::Box boxOf(SalePayment::Choice choice)
{
    switch (choice) {
    case SalePayment::Choice::StoredValue:
        return SalePayment::StoredValue;
    case SalePayment::Choice::Card:
        return SalePayment::Card;
    case SalePayment::Choice::Voucher:
        return SalePayment::Voucher;
    case SalePayment::Choice::Debt:
        return SalePayment::Debt;
    case SalePayment::Choice::Cash:
    case SalePayment::Choice::Combined:
        break;
    }
    return SalePayment::Cash;
}

// While typing, only a text that holds an amount moves the change.
bool counts(const QString &text)
{
    // "0.00" is the text each box starts with and the one choose gives the boxes it disables, so
    // those texts never trigger a recompute.
    return !text.isEmpty() && text != Zero;
}

} // namespace

SalePayment::SalePayment(QObject *parent)
    : QObject(parent)
{
    // Every box starts at "0.00" and enabled, as after the Combined choice.
    m_texts.fill(Zero);
    m_enabled.fill(true);
}

bool SalePayment::readAmount(const QString &text, double *value, QString *error)
{
    // A blank or whitespace-only text reads as 0 without going through the parser, so an emptied
    // box never fails.
    if (text.trimmed().isEmpty()) {
        *value = 0;
        return true;
    }
    return TextUtil::ParseTypedMoney(text, value, error);
}

bool SalePayment::dueIsNegative() const
{
    double due = 0;
    return readAmount(m_due, &due) && Decimal::compare(due, 0) < 0;
}

bool SalePayment::partAgrees(double due, double part)
{
    return Decimal::agreesInSign(due, part);
}

void SalePayment::checkParts(const QVariantMap &header)
{
    // Example: ZJE 35.5 with SS -10 fails the sign check; SS 35.505 passes the sign check but not
    // the whole-cents check, which QK alone skips.
    const double due = Database::toNumber(header.value(QStringLiteral("ZJE")));
    for (const char *field : {"SS", "SS_CZ", "SS_SK", "SS_DJQ", "QK"}) {
        const double part = Database::toNumber(header.value(QLatin1String(field)));
        if (!partAgrees(due, part))
            throw DbError(PartSignText);
        // Paid in cents, as the dialog takes it: a fraction would stay in a balance unseen. The
        // debt of a sale approved without the dialog is its total's, with the total's decimals.
        if (qstrcmp(field, "QK") != 0 && !Decimal::isWholeCents(part))
            throw DbError(InvalidAmountText);
    }
}

void SalePayment::setDueText(const QString &text)
{
    m_due = text;
    emit changed();
}

void SalePayment::choose(Choice choice)
{
    m_choice = choice;
    if (choice != Choice::Combined) {
        const Box chosen = boxOf(choice);
        // Example: choosing Card with due "35.50" leaves Card enabled with "35.50" and the other
        // four disabled at "0.00"; each goes through setText so its own rules run.
        for (int b = 0; b < BoxCount; ++b) {
            m_enabled[b] = b == chosen;
            setText(Box(b), b == chosen ? m_due : Zero);
        }
    } else {
        m_enabled.fill(true);
    }
    recomputeChange();
    emit changed();
}

void SalePayment::setText(Box box, const QString &text)
{
    if (m_texts[box] == text)
        return;
    m_texts[box] = text;
    double amount = 0;
    switch (box) {
    case Cash:
        if (counts(text)) {
            recomputeChange();
            // Kind 3 is the cash received; it is not sent when the cash text is the due itself, as
            // choose sets it.
            if (text != m_due && readAmount(text, &amount))
                emit display(3, amount);
        }
        break;
    case StoredValue:
        // A stored-value change sends the cash box's amount to the display again as the cash
        // received, not the stored value typed.
        if (readAmount(m_texts[Cash], &amount))
            emit display(3, amount);
        if (counts(text))
            recomputeChange();
        break;
    case Card:
    case Voucher:
    case Debt:
        if (counts(text))
            recomputeChange();
        break;
    }
    emit changed();
}

void SalePayment::leave(Box box)
{
    double amount = 0;
    // A text that is no amount stays for OK to refuse.
    if (readAmount(m_texts[box], &amount)) {
        if (box != StoredValue) {
            // Example: "35.5" becomes "35.50".
            setText(box, Decimal::toFixed(amount, 2));
        } else {
            // Kept as typed, unless it held a fraction of a cent: then as it is paid.
            setText(box, TextUtil::KeptMoneyText(m_texts[box]));
        }
    }
    if (box == Cash)
        emit display(4, m_change);
}

QString SalePayment::changeText() const
{
    return Decimal::toFixed(m_change, 2);
}

bool SalePayment::workOutChange(double *change) const
{
    double due = 0;
    if (!readAmount(m_due, &due))
        return false;
    double sum = 0;
    try {
        for (const QString &text : m_texts) {
            double amount = 0;
            if (!readAmount(text, &amount))
                return false;
            // Quantizing after each addition keeps the running sum on the decimal grid; a
            // RangeError anywhere turns into false instead of a change.
            sum = Decimal::quantize(sum + amount);
        }
        *change = Decimal::quantize(sum - due);
    } catch (const Decimal::RangeError &) {
        return false;
    }
    return true;
}

void SalePayment::recomputeChange()
{
    double change = 0;
    // When the due or any box holds no amount, the change shown before stays.
    if (workOutChange(&change))
        m_change = change;
}

void SalePayment::takeCaller(const QString &caller)
{
    m_caller = caller;
    const PaymentTarget *target = PaymentTargets::find(caller);
    // The number is kept from the moment the dialog opened, so confirm can tell whether the window
    // has moved on to another document.
    m_number = target ? target->paymentDocumentNumber() : QString();
}

SalePayment::Outcome SalePayment::confirm()
{
    PaymentTarget *target = PaymentTargets::find(m_caller);
    if (!target)
        return {CallerClosedText};
    double due = 0;
    // Refused when no number was taken, the window now shows another or an approved document, the
    // due is no amount, or the window's total and the due differ at two decimals.
    if (m_number.isEmpty() || target->paymentDocumentNumber() != m_number || target->paymentDocumentApproved()
        || !readAmount(m_due, &due)
        || Decimal::toFixed(target->paymentDocumentTotal(), 2) != Decimal::toFixed(due, 2))
        return {CallerChangedText};

    std::array<double, BoxCount> amounts{};
    for (int b = 0; b < BoxCount; ++b) {
        QString error;
        // The first box that fails stops the check; its index goes back so the dialog can point at
        // it.
        if (!readAmount(m_texts[b], &amounts[b], &error))
            return {error, b};
        if (!partAgrees(due, amounts[b]))
            return {InvalidAmountText, b};
    }
    // What the boxes hold now, not the change shown while typing.
    double change = 0;
    if (!workOutChange(&change))
        return {Decimal::RangeError::text()};
    m_change = change;
    emit changed();
    // Short: the box of the way chosen to pay; paid in parts, any of them (the one typed in).
    if (Decimal::compare(change, 0) < 0)
        return {ShortPaymentText, m_choice == Choice::Combined ? -1 : int(boxOf(m_choice))};
    // Stored value above the balance the window shows is refused, checked only once the payment
    // covers the due.
    if (Decimal::compare(amounts[StoredValue], target->paymentCustomerBalance()) > 0)
        return {StoredValueShortText, StoredValue};

    PaymentFigures payment;
    payment.cash = amounts[Cash];
    payment.storedValue = amounts[StoredValue];
    payment.card = amounts[Card];
    payment.voucher = amounts[Voucher];
    payment.debt = amounts[Debt];
    payment.change = change;
    // Written first, then approved: the approval stores and checks what writePayment put into the
    // header.
    target->writePayment(payment);
    target->approvePayment();
    return {};
}

void SalePayment::writeInto(DocumentRecord &sale, const PaymentFigures &payment)
{
    // Each figure goes to its header field, the change to ZL; the approval's save writes them to
    // the table.
    sale.setHeader(QStringLiteral("SS"), payment.cash);
    sale.setHeader(QStringLiteral("SS_CZ"), payment.storedValue);
    sale.setHeader(QStringLiteral("SS_SK"), payment.card);
    sale.setHeader(QStringLiteral("SS_DJQ"), payment.voucher);
    sale.setHeader(QStringLiteral("ZL"), payment.change);
    sale.setHeader(QStringLiteral("QK"), payment.debt);
}
