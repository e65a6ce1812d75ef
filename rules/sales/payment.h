#pragma once

#include "core/choosertargets.h"
#include "core/textutil.h"
#include "rules/members/memberaccount.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <array>

class Database;
class DocumentRecord;

// What the payment dialog writes into the sale's header.
struct PaymentFigures
{
    double cash = 0;        // SS
    double storedValue = 0; // SS_CZ
    double card = 0;        // SS_SK
    double voucher = 0;     // SS_DJQ
    double change = 0;      // ZL
    double debt = 0;        // QK
};

// A sale window the payment dialog pays: the back-office sales window ("THT") and the front
// counter's sale screen (every other tag). The dialog is modeless, so it asks the window at OK
// what it shows by then.
class PaymentTarget
{
public:
    virtual ~PaymentTarget() = default;
    // The document the window shows now.
    virtual QString paymentDocumentNumber() const = 0;
    virtual bool paymentDocumentApproved() const = 0;
    // Its amount due ZJE.
    virtual double paymentDocumentTotal() const = 0;
    // The number in the window's stored-value balance box "账户余额：".
    virtual double paymentCustomerBalance() const = 0;
    // The payment into the document's header (the window's hidden payment boxes).
    virtual void writePayment(const PaymentFigures &payment) = 0;
    // The window's hidden approve button "审核通过": the approval runs to its end, with its
    // after-approval steps and its own messages.
    virtual void approvePayment() = 0;
};

// Tag of the window that opened the payment dialog last: "THT" the back-office sales window;
// the front counter never sets it.
extern QString PaymentCaller;

namespace PaymentTargets {
inline const QString BackOfficeTag = QStringLiteral("THT");
// The front counter's sale screen registers under the empty tag.
inline const QString FrontCounterTag = QString();
TargetRegistry<PaymentTarget> &callers();
// The window a caller tag names: "THT" the back-office sales window, any other tag the front
// counter's sale screen. Null when that window is not open.
PaymentTarget *find(const QString &caller);
} // namespace PaymentTargets

// The payment dialog's rules, without its widgets: the amount due, the five amount boxes with
// the choice of how to pay, the change, and OK's checks. Every change of a box's text, typed or
// set, runs that box's rules as the dialog's boxes do; the dialog shows the texts after
// changed() and sends display() to the pole display.
class SalePayment : public QObject
{
    Q_OBJECT
public:
    enum Box { Cash, StoredValue, Card, Voucher, Debt };
    static constexpr int BoxCount = 5;
    enum class Choice { Cash, StoredValue, Card, Voucher, Combined, Debt };

    static inline const QString ShortPaymentText = QStringLiteral("付款金额不能小于应付金额！");
    static inline const QString StoredValueShortText = MemberAccount::StoredValueShortText;
    static inline const QString InvalidAmountText = TextUtil::TypedNumberRefusal(TextUtil::NumberBox::Amount);
    // The approval's reason for a stored sale whose payment parts run against its amount due.
    static inline const QString PartSignText = QStringLiteral("付款各项的正负须与应付金额一致！");
    // OK found the window closed, or showing another document, an approved one or another total.
    static inline const QString CallerClosedText = QStringLiteral("结账的单据窗口已关闭，付款未写入！");
    static inline const QString CallerChangedText = QStringLiteral("结账后单据已更改，付款未写入，请重新结账！");

    explicit SalePayment(QObject *parent = nullptr);

    // The due label: the caller's amount due as text ("35.50"), "0.00" until a caller sets it.
    QString dueText() const { return m_due; }
    // A sale with negative quantities: its parts are typed with a minus sign.
    bool dueIsNegative() const;
    void setDueText(const QString &text);

    // The choice rule: one kind's box enabled with the amount due, the other four "0.00" and
    // disabled; "联合结账" enables all five as they are. Then the change from the boxes.
    void choose(Choice choice);
    Choice choice() const { return m_choice; }

    QString text(Box box) const { return m_texts[box]; }
    bool isEnabled(Box box) const { return m_enabled[box]; }
    // A box's text changed (typed or set): the change follows while the text is neither empty
    // nor "0.00"; the cash received goes to the display.
    void setText(Box box, const QString &text);
    // Leaving a box formats it "0.00" (the stored-value box stays as typed, unless it held a
    // fraction of a cent: then it shows the cents it pays); leaving the cash
    // box shows the change on the display.
    void leave(Box box);
    // The change box, "0.00" formatted.
    QString changeText() const;

    // The dialog was shown for `caller`: the document that window shows now is the one paid.
    void takeCaller(const QString &caller);
    QString caller() const { return m_caller; }
    QString documentNumber() const { return m_number; }

    struct Outcome
    {
        QString refusal; // empty: written and approved
        int box = -1;    // the box a refusal concerns, -1 for none
    };
    // OK: the caller must still show the same unapproved document with the amount due; every box
    // must hold an amount (empty is 0) of the due's sign (partAgrees); the change is worked out from the boxes again; then the
    // short payment and the stored value beyond the shown balance are refused. Otherwise the
    // payment is written into the caller and the caller approves it.
    Outcome confirm();

    // The payment into a sale's header: SS, SS_CZ, SS_SK, SS_DJQ, ZL and QK, as the user's
    // change (the approval's save writes them).
    static void writeInto(DocumentRecord &sale, const PaymentFigures &payment);

    // Whether a payment part may stand beside an amount due: 0, or of the due's sign (a due of 0
    // counts as positive). A part against the due would pay out cash, raise stored value or
    // lower a debt that the sale never earned.
    static bool partAgrees(double due, double part);
    // The approval's check of the payment parts it stores (SS, SS_CZ, SS_SK, SS_DJQ, QK) against
    // the amount due ZJE, whatever window wrote them. Throws DbError with PartSignText, or with
    // InvalidAmountText for a paid part that is not whole cents.
    static void checkParts(const QVariantMap &header);

    // An amount box's number: empty is 0; otherwise TextUtil::ParseTypedMoney's whole cents,
    // false with its refusal.
    static bool readAmount(const QString &text, double *value, QString *error = nullptr);

signals:
    // Texts, enabled boxes or the change moved.
    void changed();
    // Something for the pole display: kind 2 due, 3 cash received, 4 change.
    void display(int kind, double amount);

private:
    // The change from the boxes as they stand; false when a box or the due holds no amount.
    bool workOutChange(double *change) const;
    void recomputeChange();

    QString m_due = QStringLiteral("0.00");
    std::array<QString, BoxCount> m_texts;
    std::array<bool, BoxCount> m_enabled;
    Choice m_choice = Choice::Cash;
    double m_change = 0;
    QString m_caller;
    QString m_number;
};
