#include "ui/payment/txsdjz.h"

#include "core/datamodule.h"
#include "core/messages.h"
#include "core/ui/captionbuddies.h"
#include "core/ui/wholetextentry.h"

#include <QButtonGroup>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

TXSDJZ *XSDJZ = nullptr;

namespace {

const QString Caption = QStringLiteral("提示");
constexpr int DueDelayMs = 100;

// Setting the same text again would move the cursor of a box being typed in.
void showText(QLineEdit *box, const QString &text)
{
    if (box->text() != text)
        box->setText(text);
}

} // namespace

TXSDJZ::TXSDJZ(TDM_CS &dm, QWidget *parent)
    : QDialog(parent)
    , m_display(dm)
    , m_timer(new QTimer(this))
    , m_due(new QLabel(QStringLiteral("0.00"), this))
    , m_change(new QLineEdit(this))
    , m_choices(new QButtonGroup(this))
    , m_ok(new QPushButton(QStringLiteral("确　定 (/或F5)"), this))
    , m_exit(new QPushButton(QStringLiteral("退　出 (F4)"), this))
    , m_amounts(new QRegularExpressionValidator(this))
{
    setObjectName(QStringLiteral("XSDJZ"));
    setWindowTitle(QStringLiteral("付款"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    QFont big = font();
    big.setPointSize(big.pointSize() + 8);
    big.setBold(true);
    auto *dueCaption = new QLabel(QStringLiteral("应付金额："), this);
    dueCaption->setFont(big);
    m_due->setFont(big);
    m_due->setStyleSheet(QStringLiteral("color: red;"));
    auto *dueRow = new QHBoxLayout;
    dueRow->addWidget(dueCaption);
    dueRow->addWidget(m_due, 1);

    // Widgets are made in the order Enter and Tab go through them.
    QFont amounts = font();
    amounts.setPointSize(amounts.pointSize() + 4);
    auto *boxes = new QGroupBox(QStringLiteral("付款结账"), this);
    auto *boxGrid = new QGridLayout(boxes);
    const char *labels[SalePayment::BoxCount] = {"现金金额：", "充值金额：", "刷卡金额：", "代 金 券：", "欠    款："};
    const char *names[SalePayment::BoxCount] = {"SS", "SS_CZ", "SS_SK", "SS_DJQ", "QK"};
    for (int b = 0; b < SalePayment::BoxCount; ++b) {
        auto *box = new QLineEdit(QStringLiteral("0.00"), boxes);
        box->setObjectName(QLatin1String(names[b]));
        box->setFont(amounts);
        box->setAlignment(Qt::AlignRight);
        WholeTextEntry::install(box);
        m_boxes[b] = box;
        boxGrid->addWidget(new QLabel(QString::fromUtf8(labels[b]), boxes), b, 0);
        boxGrid->addWidget(box, b, 1);
    }
    // Every amount box takes digits and the point only, and the minus sign on a negative due
    // (Backspace and Delete still edit it); OK refuses a part against the due whatever set it.
    for (QLineEdit *box : m_boxes)
        box->setValidator(m_amounts);
    m_change->setObjectName(QStringLiteral("ZL"));
    m_change->setFont(amounts);
    m_change->setAlignment(Qt::AlignRight);
    m_change->setReadOnly(true);
    m_change->setFocusPolicy(Qt::NoFocus);
    m_change->setText(QStringLiteral("0.00"));
    boxGrid->addWidget(new QLabel(QStringLiteral("找　　零："), boxes), SalePayment::BoxCount, 0);
    boxGrid->addWidget(m_change, SalePayment::BoxCount, 1);

    auto *kinds = new QGroupBox(QStringLiteral("请选择支付方式"), this);
    auto *kindList = new QVBoxLayout(kinds);
    const std::pair<const char *, SalePayment::Choice> choices[] = {
        {"现金", SalePayment::Choice::Cash},         {"充值", SalePayment::Choice::StoredValue},
        {"刷卡", SalePayment::Choice::Card},         {"代金券", SalePayment::Choice::Voucher},
        {"联合结账", SalePayment::Choice::Combined}, {"欠款", SalePayment::Choice::Debt}};
    for (const auto &[text, choice] : choices) {
        auto *b = new QRadioButton(QString::fromUtf8(text), kinds);
        m_choices->addButton(b, int(choice));
        kindList->addWidget(b);
    }
    kindList->addStretch(1);
    // The ways to pay are one stop for Tab and Enter, on the checked one; the arrows choose.
    connect(m_choices, &QButtonGroup::buttonToggled, this, [](QAbstractButton *b, bool checked) {
        b->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
    });
    for (QAbstractButton *b : m_choices->buttons())
        b->setFocusPolicy(Qt::ClickFocus);
    m_choices->button(int(SalePayment::Choice::Cash))->setChecked(true);

    auto *middle = new QHBoxLayout;
    middle->addWidget(boxes, 1);
    middle->addWidget(kinds);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {m_ok, m_exit}) {
        b->setAutoDefault(false);
        b->setMinimumHeight(b->sizeHint().height() + 10);
        buttons->addWidget(b);
    }

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(dueRow);
    layout->addLayout(middle);
    layout->addLayout(buttons);
    CaptionBuddies::attach(this);

    connect(&m_payment, &SalePayment::changed, this, &TXSDJZ::showPayment);
    connect(&m_payment, &SalePayment::display, this, &TXSDJZ::ShowGX);
    for (int b = 0; b < SalePayment::BoxCount; ++b)
        connect(m_boxes[b], &QLineEdit::textChanged, this,
                [this, b](const QString &text) { m_payment.setText(SalePayment::Box(b), text); });
    connect(m_choices, &QButtonGroup::idClicked, this,
            [this](int id) { m_payment.choose(SalePayment::Choice(id)); });
    connect(m_ok, &QPushButton::clicked, this, &TXSDJZ::confirm);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);

    // The form sees every key first.
    installEventFilter(this);
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);

    // Once after creation too: the display shows the due label's "0.00".
    m_timer->setSingleShot(true);
    m_timer->setInterval(DueDelayMs);
    connect(m_timer, &QTimer::timeout, this, &TXSDJZ::sendDue);
    m_timer->start();

    showPayment();
    setFixedSize(sizeHint().expandedTo(QSize(520, 0)));
}

TXSDJZ::~TXSDJZ()
{
    if (XSDJZ == this)
        XSDJZ = nullptr;
}

TXSDJZ *TXSDJZ::create(TDM_CS &dm, QWidget *owner)
{
    XSDJZ = new TXSDJZ(dm, owner);
    return XSDJZ;
}

QRadioButton *TXSDJZ::choiceButton(SalePayment::Choice choice) const
{
    return static_cast<QRadioButton *>(m_choices->button(int(choice)));
}

void TXSDJZ::payFor(const QString &tag, const QString &due)
{
    PaymentCaller = tag;
    // A second checkout while it is open brings it forward for the document shown now.
    if (isVisible())
        raise();
    show();
    activateWindow();
    m_payment.setDueText(due);
    m_payment.setText(SalePayment::Cash, due);
    m_payment.takeCaller(tag);
}

void TXSDJZ::showPayment()
{
    m_due->setText(m_payment.dueText());
    const QString allowed = m_payment.dueIsNegative() ? QStringLiteral("-?[0-9.]*") : QStringLiteral("[0-9.]*");
    if (m_amounts->regularExpression().pattern() != allowed)
        m_amounts->setRegularExpression(QRegularExpression(allowed));
    for (int b = 0; b < SalePayment::BoxCount; ++b) {
        const auto box = SalePayment::Box(b);
        showText(m_boxes[b], m_payment.text(box));
        m_boxes[b]->setEnabled(m_payment.isEnabled(box));
    }
    showText(m_change, m_payment.changeText());
    if (QAbstractButton *chosen = m_choices->button(int(m_payment.choice())); chosen && !chosen->isChecked())
        chosen->setChecked(true);
}

void TXSDJZ::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    m_payment.choose(SalePayment::Choice::Cash);
    m_boxes[SalePayment::Cash]->setFocus();
    QString error;
    if (!m_display.open(&error))
        Messages::information(PoleDisplay::OpenFailedText, Caption);
    m_timer->start();
}

void TXSDJZ::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        m_display.close();
}

void TXSDJZ::sendDue()
{
    double due = 0;
    if (SalePayment::readAmount(m_payment.dueText(), &due))
        ShowGX(PoleDisplay::Due, due);
    // Sent while hidden (after creation): the port is not kept.
    if (!isVisible())
        m_display.close();
}

void TXSDJZ::ShowGX(int kind, double amount)
{
    // A display that does not answer leaves the payment as it is, without a message.
    m_display.show(kind, amount);
}

void TXSDJZ::confirm()
{
    // A refusal without a box of its own concerns the box being typed in, else the cash.
    QLineEdit *typedIn = m_boxes[SalePayment::Cash];
    for (QLineEdit *box : m_boxes) {
        if (box == focusWidget() && box->isEnabled())
            typedIn = box;
    }
    const SalePayment::Outcome outcome = m_payment.confirm();
    if (!outcome.refusal.isEmpty()) {
        Messages::information(outcome.refusal, Caption);
        // The refused figure selected: the corrected amount typed replaces it.
        WholeTextEntry::takeFocus(outcome.box >= 0 ? m_boxes[outcome.box] : typedIn);
        return;
    }
    // Whatever the approval's outcome: it has shown its own messages.
    accept();
}

bool TXSDJZ::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool keypad = key->modifiers() & Qt::KeypadModifier;
        if (key->key() == Qt::Key_F5 || (key->key() == Qt::Key_Slash && keypad)) {
            confirm();
            return true;
        }
        if (key->key() == Qt::Key_F4) {
            reject();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // Leaving a box for another control of the dialog, not for a message box or a menu.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        for (int b = 0; b < SalePayment::BoxCount; ++b) {
            if (watched == m_boxes[b] && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                m_payment.leave(SalePayment::Box(b));
        }
    }
    return QDialog::eventFilter(watched, event);
}
