/*
 * Edits a customer's stored-value recharge through a RechargeDocument. Typed values go straight
 * into the document's header fields by signals, and showRecord copies them back into the boxes
 * with signals blocked. showRechargeState rereads the stored approval flag and uses it to enable
 * or lock the buttons, toolbar actions and credited fields. The member code is looked up when it
 * loses focus, or set by the customer chooser through the CustomerChooserTarget callbacks.
 * Clearing the number box closes the document and shows an empty form, which is also how approve()
 * moves on to the next recharge.
 */
#include "backoffice/documents/tczd.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/decimal.h"
#include "core/messages.h"
#include "core/textutil.h"
#include "core/ui/wholetextentry.h"
#include "ui/choosers/txzkh.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QApplication>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Passed to bindRemarkBox as the remark's length limit.
constexpr int RemarkLength = 200;
// The key this form registers under with the customer chooser and also passes to xzkh->choose, so
// the chosen customer comes back here.
const QString Tag = QStringLiteral("TCZD");

QString numberText(const QVariant &value)
{
    // A null or empty value shows as an empty box rather than as zero.
    return value.isNull() || value.toString().isEmpty() ? QString() : Decimal::toText(Database::toNumber(value));
}

// A box followed by its unit.
QHBoxLayout *withUnit(QWidget *box, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    row->addWidget(box, 1);
    row->addWidget(new QLabel(QStringLiteral("元"), parent));
    return row;
}

} // namespace

// The static_cast below holds because the base was given a RechargeDocument on the line before.
TCZD::TCZD(TDM_CS &dm, QWidget *parent)
    : DocumentForm(new RechargeDocument(dm), parent)
    , m_document(static_cast<RechargeDocument *>(&record()))
    , m_date(new DateBox(this))
    , m_code(new QLineEdit(this))
    , m_codeButton(new QPushButton(QStringLiteral("..."), this))
    , m_name(new QLineEdit(this))
    , m_balance(new QLineEdit(this))
    , m_points(new QLineEdit(this))
    , m_amount(new QLineEdit(this))
    , m_gift(new QLineEdit(this))
    , m_total(new QLineEdit(this))
    , m_giftPoints(new QLineEdit(this))
    , m_remark(new QPlainTextEdit(this))
    , m_approve(new QPushButton(QStringLiteral("审核通过"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消审核"), this))
{
    setObjectName(QStringLiteral("CZD"));
    resize(550, 325);
    setMdiPlacement(QSize(550, 325), false);
    addStandardToolButtons();

    numberBox()->setObjectName(QStringLiteral("Edit_ID"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_code->setMaxLength(50);
    m_codeButton->setFixedWidth(28);
    m_codeButton->setAutoDefault(false);
    // These boxes only display values: name, balance and points come from the lookup or the
    // chooser, and the total comes from the document's ZJE.
    for (QLineEdit *box : {m_name, m_balance, m_points, m_total})
        box->setEnabled(false);
    m_name->setAccessibleName(QStringLiteral("客户名称"));
    for (QLineEdit *box : {m_amount, m_gift, m_total, m_giftPoints, m_balance, m_points}) {
        box->setAlignment(Qt::AlignRight);
        box->setMaxLength(20);
    }
    for (QLineEdit *box : {m_amount, m_gift, m_giftPoints})
        WholeTextEntry::install(box);
    for (QPushButton *b : {m_approve, m_cancel})
        b->setAutoDefault(false);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("单号："), this), 0, 0);
    grid->addWidget(numberBox(), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("日期："), this), 0, 2);
    grid->addWidget(m_date, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("客户："), this), 1, 0);
    auto *member = new QHBoxLayout;
    member->setSpacing(2);
    member->addWidget(m_code, 1);
    member->addWidget(m_codeButton);
    member->addWidget(m_name, 1);
    grid->addLayout(member, 1, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("余额："), this), 2, 0);
    grid->addLayout(withUnit(m_balance, this), 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("剩余积分："), this), 2, 2);
    grid->addWidget(m_points, 2, 3);
    grid->addWidget(new QLabel(QStringLiteral("金额："), this), 3, 0);
    grid->addLayout(withUnit(m_amount, this), 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("赠送："), this), 3, 2);
    grid->addLayout(withUnit(m_gift, this), 3, 3);
    grid->addWidget(new QLabel(QStringLiteral("总金额："), this), 4, 0);
    grid->addLayout(withUnit(m_total, this), 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("赠送积分："), this), 4, 2);
    grid->addWidget(m_giftPoints, 4, 3);
    grid->addWidget(new QLabel(QStringLiteral("备注："), this), 5, 0, Qt::AlignTop);
    grid->addWidget(m_remark, 5, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_approve);
    buttons->addWidget(m_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->addWidget(toolBar());
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Every widget whose focus-out eventFilter handles (code, amount, gift and remark) is in this
    // list.
    for (QWidget *w : std::initializer_list<QWidget *>{numberBox(), m_date, m_code, m_codeButton, m_amount, m_gift,
                                                       m_giftPoints, m_remark, m_approve, m_cancel})
        watchKeys(w);

    // Emptying the number box, whether by the user or by approve(), closes the document and
    // redraws the form empty.
    connect(numberBox(), &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text.isEmpty()) {
            m_document->close();
            showRecord();
        }
    });
    // These handlers use dateChanged and textEdited, so the blocked refills in showRecord and the
    // setText in setCustomerCode do not echo back into the document.
    connect(m_date, &QDateEdit::dateChanged, this, [this](QDate d) { m_document->assignHeader(QStringLiteral("RQ"), d); });
    connect(m_code, &QLineEdit::textEdited, m_document, &RechargeDocument::setMemberCode);
    // showTotal reads ZJE back from the document and does no addition here. The rounding on
    // editingFinished uses setText, which does not emit textEdited, so it changes only the box and
    // not the stored value.
    connect(m_amount, &QLineEdit::textEdited, this, [this](const QString &t) {
        m_document->setNumberText(QStringLiteral("JE"), t);
        showTotal();
    });
    connect(m_gift, &QLineEdit::textEdited, this, [this](const QString &t) {
        m_document->setNumberText(QStringLiteral("ZS"), t);
        showTotal();
    });
    // A fraction of a cent typed shows as the cents kept.
    for (QLineEdit *box : {m_amount, m_gift})
        connect(box, &QLineEdit::editingFinished, box, [box] { box->setText(TextUtil::KeptMoneyText(box->text())); });
    connect(m_giftPoints, &QLineEdit::textEdited, this,
            [this](const QString &t) { m_document->setNumberText(QStringLiteral("ZSJF"), t); });
    bindRemarkBox(m_remark, RemarkLength, [this](const QString &t) { m_document->assignHeader(QStringLiteral("BZ"), t); });
    connect(m_codeButton, &QPushButton::clicked, this, &TCZD::chooseMember);
    connect(m_approve, &QPushButton::clicked, this, &TCZD::approve);
    connect(m_cancel, &QPushButton::clicked, this, &TCZD::cancelApproval);

    m_customerTarget = ChooserTargets::customers().add(Tag, this);
    showRecord();
}

void TCZD::showRecord()
{
    const RechargeDocument &d = *m_document;
    // Blocked so that refilling the boxes does not write the shown values back into the document.
    const QSignalBlocker b1(m_date), b2(m_code), b3(m_amount), b4(m_gift), b5(m_giftPoints), b6(m_remark);
    m_date->showDate(d.header(QStringLiteral("RQ")));
    m_code->setText(d.header(QStringLiteral("KH")).toString());
    m_amount->setText(numberText(d.header(QStringLiteral("JE"))));
    m_gift->setText(numberText(d.header(QStringLiteral("ZS"))));
    m_giftPoints->setText(numberText(d.header(QStringLiteral("ZSJF"))));
    m_remark->setPlainText(d.header(QStringLiteral("BZ")).toString());
    showTotal();
    showRechargeState();
}

void TCZD::showTotal()
{
    m_total->setText(numberText(m_document->header(QStringLiteral("ZJE"))));
}

void TCZD::showRechargeState()
{
    // Approval reads the stored flag again: another desk may have changed it.
    const bool open = m_document->isOpen() && !numberBox()->text().isEmpty();
    // The stored flag is reread only when there is an open, numbered record; otherwise the form
    // counts as not approved.
    const bool approved = open && m_document->refreshApprovalState();
    // With no record, both buttons are off; with one, exactly one of them is enabled.
    m_approve->setEnabled(open && !approved);
    m_cancel->setEnabled(open && approved);
    // The actions are found by their toolbar texts, so these strings must match the ones
    // addStandardToolButtons uses.
    for (const QString &text : {QStringLiteral("保存[&S]"), QStringLiteral("删除[&D]"), QStringLiteral("打印[&P]")})
        action(text)->setEnabled(open);
    // What an approval credited stays as it was stored.
    for (QWidget *w : std::initializer_list<QWidget *>{m_code, m_codeButton, m_amount, m_gift, m_giftPoints})
        w->setEnabled(!approved);
}

void TCZD::approve()
{
    // On a failed approval the state is redrawn, since the stored flag may differ from what was
    // shown.
    if (!m_document->approve()) {
        showRechargeState();
        return;
    }
    // The form goes on to an empty, unnumbered recharge; the keyboard to its number box (the
    // button that had it is disabled now).
    numberBox()->clear();
    m_code->clear();
    showRechargeState();
    numberBox()->setFocus(Qt::OtherFocusReason);
}

void TCZD::cancelApproval()
{
    // Clearing the flag unlocks the code, amount, gift and points boxes in showRechargeState.
    m_document->setApproved(false);
    showRechargeState();
    // The button that had the keyboard may be disabled now.
    if (QWidget *focused = QApplication::focusWidget(); !focused || !isAncestorOf(focused) || !focused->isEnabled())
        (m_code->isEnabled() ? static_cast<QWidget *>(m_code) : numberBox())->setFocus(Qt::OtherFocusReason);
}

void TCZD::chooseMember()
{
    // Does nothing if xzkh is null.
    if (xzkh)
        xzkh->choose(Tag);
}

void TCZD::setCustomerCode(const QString &code)
{
    // An approved record disables the code box, so a choice made in the chooser is ignored then.
    if (!m_code->isEnabled())
        return;
    m_code->setText(code);
    // setText above does not emit textEdited, so the document is given the code directly.
    m_document->setMemberCode(code);
}

void TCZD::setCustomerName(const QString &name)
{
    m_name->setText(name);
}

void TCZD::setCustomerBalance(double balance)
{
    // Balance and points are only displayed; the document does not store them.
    m_balance->setText(Decimal::toText(balance));
}

void TCZD::setCustomerPoints(double points)
{
    m_points->setText(Decimal::toText(points));
}

void TCZD::leaveMemberCode()
{
    const QString code = m_code->text();
    // Nothing happens for an empty code or a locked record.
    if (code.isEmpty() || !m_code->isEnabled())
        return;
    RechargeDocument::Member member;
    // A done result fills the three boxes. A failed result keeps the code and shows the failure.
    // Any other result is an unknown code, which is cleared from the box and from the document.
    const RuleOutcome found = m_document->findMember(code, &member);
    if (found.isDone()) {
        m_name->setText(member.name);
        m_balance->setText(Decimal::toText(member.balance));
        m_points->setText(Decimal::toText(member.points));
        return;
    }
    if (found.isFailed()) {
        // The code may well exist: it stays for another try.
        found.showFailure(QStringLiteral("提示"));
        // Deferred to the event loop, because a focus change made while handling FocusOut would be
        // overridden by the focus move still in progress.
        QTimer::singleShot(0, m_code, qOverload<>(&QWidget::setFocus));
        return;
    }
    Messages::plain(found.text, QStringLiteral("提示"));
    m_code->clear();
    m_name->clear();
    m_document->setMemberCode(QString());
    QTimer::singleShot(0, m_code, qOverload<>(&QWidget::setFocus));
}

bool TCZD::eventFilter(QObject *watched, QEvent *event)
{
    // A focus-out on a non-empty amount or gift box, or on the remark, marks the document modified
    // even if nothing was edited. Every event then goes on to the base filter.
    if (event->type() == QEvent::FocusOut) {
        if (watched == m_code) {
            leaveMemberCode();
        } else if ((watched == m_amount && !m_amount->text().isEmpty())
                   || (watched == m_gift && !m_gift->text().isEmpty()) || watched == m_remark) {
            m_document->setModified(true);
        }
    }
    return DocumentForm::eventFilter(watched, event);
}

void TCZD::printDocument()
{
    // The record as shown, without a save, always in the preview.
    printRecord(true);
}

void TCZD::closeEvent(QCloseEvent *event)
{
    // A record without a number is unmarked as modified, so the base close handling sees no
    // unsaved change for it.
    if (numberBox()->text().isEmpty())
        m_document->setModified(false);
    DocumentForm::closeEvent(event);
}
