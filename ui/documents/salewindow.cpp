/*
 * Builds the sale window that the back-office and front-counter sale windows derive from: balance
 * and debt boxes on the toolbar, the amount due, points buttons, an add-customer button and
 * checkout. A derived window builds its layout, using customerRow, and then calls
 * finishSaleWindow, which installs the keys and the "/" filter on the children that exist at that
 * point. showHeader and showApprovalState keep the buttons in line with the sale's open and
 * approved state. checkout saves the sale and hands the amount due to the payment dialog. That
 * dialog calls back through the PaymentTarget methods and approves through the hidden approve
 * button, and SaleWindowSteps then runs the steps after approval.
 */
#include "ui/documents/salewindow.h"

#include "core/database.h"
#include "core/datamodule.h"
#include "core/decimal.h"
#include "core/gridcolumn.h"
#include "core/messages.h"
#include "core/rights.h"
#include "core/schema.h"
#include "core/settings.h"
#include "core/ui/datagrid.h"
#include "ui/choosers/txspxxs.h"
#include "ui/choosers/txzsp_xs.h"
#include "ui/documents/salewindowsteps.h"
#include "ui/members/ttjkh.h"
#include "ui/payment/txsdjz.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Title of every message shown by the print and receipt paths.
const QString Caption = QStringLiteral("提示");

} // namespace

// The base class is built before m_policy, so it reads the tags from `policy` before the policy is
// moved into the member.
SaleWindow::SaleWindow(SalesDocument *sale, const QVector<GridColumn> &columns, SaleWindowPolicy policy, TDM_CS &dm,
                       QWidget *parent)
    : CustomerDocumentForm(sale, columns, policy.customerTag, policy.goodsTag, policy.drawerForAdministratorOnly, dm,
                           parent)
    , m_policy(std::move(policy))
    , m_sale(sale)
    , m_addCustomer(new QPushButton(QStringLiteral("添加新客户"), this))
    , m_balance(new QLineEdit(this))
    , m_debt(new QLineEdit(this))
    , m_amountDue(new QLineEdit(this))
    , m_points(new QLineEdit(this))
    , m_double(new QPushButton(QStringLiteral("双倍积分"), this))
    , m_halve(new QPushButton(QStringLiteral("取消双倍"), this))
    , m_checkout(new QPushButton(QStringLiteral("结　账 (/或F5)"), this))
{
    toolBar()->addSeparator();
    // Read-only displays that cannot take focus. showCustomerInfo fills them, and
    // paymentCustomerBalance reads the balance back from its text.
    for (auto [label, box] : {std::pair{QStringLiteral("账户余额："), m_balance}, std::pair{QStringLiteral("账户欠款："), m_debt}}) {
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        box->setFixedWidth(90);
        box->setAlignment(Qt::AlignRight);
        toolBar()->addWidget(new QLabel(label, this));
        toolBar()->addWidget(box);
    }

    // Turned off so that none of these buttons becomes a default button that Enter would press.
    for (QPushButton *b : {m_addCustomer, m_double, m_halve, m_checkout})
        b->setAutoDefault(false);
    // Tab reaches it (Space opens the dialog); a click leaves the code box where it is, so its
    // lookup does not run under the dialog.
    m_addCustomer->setFocusPolicy(Qt::TabFocus);

    m_amountDue->setReadOnly(true);
    m_amountDue->setFocusPolicy(Qt::NoFocus);
    m_amountDue->setAlignment(Qt::AlignRight);
    bindPointsBox(m_points);
    // All four buttons start disabled. The points text, showHeader and showApprovalState turn them
    // on.
    m_double->setEnabled(false);
    m_halve->setEnabled(false);
    m_checkout->setEnabled(false);
    m_addCustomer->setEnabled(false);
    approveButton()->hide(); // a sale is approved by the payment dialog only

    // For example, "12" turns both points buttons on, while "" or "0" leaves them as they are.
    connect(m_points, &QLineEdit::textChanged, this, [this](const QString &t) {
        // Once on, the points buttons stay on.
        if (!t.isEmpty() && t != QLatin1String("0")) {
            m_double->setEnabled(true);
            m_halve->setEnabled(true);
        }
    });
    // showHeader redraws the points, the amount and the checkout state after the sale changes its
    // points.
    connect(m_double, &QPushButton::clicked, this, [this] {
        m_sale->doublePoints();
        showHeader();
    });
    connect(m_halve, &QPushButton::clicked, this, [this] {
        m_sale->halvePoints();
        showHeader();
    });
    connect(m_addCustomer, &QPushButton::clicked, this, &SaleWindow::addCustomer);
    connect(m_checkout, &QPushButton::clicked, this, [this] { checkout(); });
    // The clicked row becomes the current line first, so the goods chooser fills that line.
    connect(grid(), &DataGrid::ellipsisClicked, this, [this](int row, const QString &) {
        setCurrentLine(row);
        chooseStockGoods();
    });
    connect(m_sale, &SalesDocument::customerInfoChanged, this, &SaleWindow::showCustomerInfo);
    // Only a change of the customer code or name can switch the name box between free typing and
    // locked.
    connect(m_sale, &DocumentRecord::headerChanged, this, [this](const QString &field) {
        if (field == QLatin1String("KHBM") || field == QLatin1String("KHMC"))
            showNameBoxState();
    });

    // While these registrations live, the add-member and payment dialogs can find this window by
    // its tags.
    m_memberTag = ChooserTargets::addedMembers().add(m_policy.memberTag, this);
    m_paymentTag = PaymentTargets::callers().add(m_policy.paymentTag, this);
}

// The add-customer button goes last, after the base class's own customer boxes.
QHBoxLayout *SaleWindow::customerRow()
{
    QHBoxLayout *customer = CustomerDocumentForm::customerRow();
    customer->addWidget(m_addCustomer);
    return customer;
}

// Call this only after the derived layout is built. The filter loop reaches only the children that
// exist by then, and widgets made later, such as grid cell editors, get the filter when they first
// take focus.
GridNavigator *SaleWindow::finishSaleWindow()
{
    addKeyHints({QStringLiteral("选择客户：F2"), QStringLiteral("快捷选择：F3或Home"), QStringLiteral("弹出钱箱：F6"),
                 QStringLiteral("结  账：/或F5"), QStringLiteral("新  增：F1"), QStringLiteral("删除行：Delete"),
                 QStringLiteral("商品明细：End")});

    GridNavigator *nav = useGridNavigator(NavigatorLock::Whole);
    useNewKey();
    usePartnerChooserKey(m_customerButton);
    useQuickEntryKeys();
    useGridKey();
    // F5 runs only while the checkout button is enabled. F6 has no guard here.
    addFormKey({QKeySequence(Qt::Key_F5)}, [this] { checkout(); }, [this] { return m_checkout->isEnabled(); });
    addFormKey({QKeySequence(Qt::Key_F6)}, [this] { openDrawer(); });
    useEntryFocusAfterNew();
    addApprovalLocked(m_code);
    addApprovalLocked(m_customerButton);
    for (QWidget *w : std::initializer_list<QWidget *>{m_date, m_code, m_name, m_level, m_points, m_customerButton})
        watchKeys(w);

    // "/" is the checkout key wherever the focus is, also in grid cells; it is never typed.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    // The filter is installed only on widgets inside this window. Focus moving into other windows
    // is ignored.
    connect(qApp, &QApplication::focusChanged, &m_focusWatch, [this](QWidget *, QWidget *now) {
        if (now && isAncestorOf(now))
            now->installEventFilter(this);
    });
    return nav;
}

// Slash without Shift is always swallowed, even when checkout is not available, so it never
// reaches a box. Shift with the same key passes through.
bool SaleWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Slash && !(key->modifiers() & Qt::ShiftModifier)) {
            if (checkoutAvailable())
                checkout();
            return true;
        }
    }
    return CustomerDocumentForm::eventFilter(watched, event);
}

// Rights are read as text from the data module. If no action has this exact print text, only the
// number box is set.
void SaleWindow::applyPrintAndNumberRights()
{
    const QString rights = m_dm.CurrentUserRights;
    if (QAction *print = action(QStringLiteral("打印[&P]")))
        print->setEnabled(Rights::textGrants(rights, Rights::Reprint));
    numberBox()->setReadOnly(!Rights::textGrants(rights, Rights::ChangeBillNo));
}

// The amount due must be shown before checkoutAvailable runs, because that check can depend on the
// amount box's text. With no lines the box is empty; otherwise ZJE is shown with two decimals, so
// 12.5 shows as "12.50".
void SaleWindow::showHeader()
{
    const SalesDocument &d = *m_sale;
    showCustomerBoxes();
    showOwnHeader();
    showText(m_amountDue, d.lines().isEmpty() ? QString()
                                              : Decimal::toFixed(Database::toNumber(d.header(QStringLiteral("ZJE"))), 2));
    showPoints(m_points);
    m_checkout->setEnabled(checkoutAvailable());
    showCustomerInfo();
    showNameBoxState();
}

void SaleWindow::showCustomerInfo()
{
    showText(m_balance, Decimal::toFixed(m_sale->customerBalance(), 2));
    showText(m_debt, Decimal::toFixed(m_sale->customerDebt(), 2));
}

// The walk-in buyer's name is typed freely; any other customer's name comes from the lookup.
void SaleWindow::showNameBoxState()
{
    // The name box opens only for the walk-in customer code, and only on an open, unapproved sale.
    const bool walkIn = m_sale->header(QStringLiteral("KHBM")).toString() == Schema::WalkInCustomerCode;
    const bool open = walkIn && m_sale->isOpen() && !m_sale->isApproved();
    m_name->setEnabled(open);
    m_name->setReadOnly(!open);
    if (m_policy.paintNameBox) {
        QPalette p = m_name->palette();
        // The open box takes the HighlightedText colour and the locked box takes the Button
        // colour, both from the window's palette.
        p.setColor(QPalette::Base, open ? palette().color(QPalette::HighlightedText) : palette().color(QPalette::Button));
        m_name->setPalette(p);
    }
}

// For example, under checkoutNeedsAmountDue a sale with no lines has an empty amount box, so
// checkout stays off.
bool SaleWindow::checkoutAvailable() const
{
    return m_sale->isOpen() && !m_sale->isApproved()
        && (!m_policy.checkoutNeedsAmountDue || !m_amountDue->text().isEmpty());
}

// The base class runs first. Approval always turns the points buttons off. A cancellation turns
// them back on only under pointsButtonsBackOnCancel, and only when the points text is neither
// empty nor "0".
void SaleWindow::showApprovalState(bool approved)
{
    GoodsDocumentForm::showApprovalState(approved);
    m_checkout->setEnabled(checkoutAvailable());
    m_addCustomer->setEnabled(m_sale->isOpen() && !approved);
    if (approved) {
        m_double->setEnabled(false);
        m_halve->setEnabled(false);
    } else if (m_policy.pointsButtonsBackOnCancel) {
        const QString points = m_points->text();
        m_double->setEnabled(!points.isEmpty() && points != QLatin1String("0"));
        m_halve->setEnabled(m_double->isEnabled());
    }
    showNameBoxState();
}

// The cursor jumps to the customer code only for an open sale with a new number, and only when the
// setting is on.
void SaleWindow::newDocument()
{
    GoodsDocumentForm::newDocument();
    if (m_sale->isOpen() && m_sale->isNewNumber() && Settings::isOn(Settings::FocusCustomerOnNew))
        m_code->setFocus();
}

void SaleWindow::printDocument()
{
    // SaleWindowSteps::print returns false only when the save refused the sale. Its own refusal of
    // an unapproved sale returns true and moves no focus.
    if (!SaleWindowSteps::print(*this, *m_sale, Caption, [this] { printRecord(false); }))
        focusRefusedBox();
}

bool SaleWindow::printReceipt()
{
    return SaleWindowSteps::printReceipt(*this, *m_sale, Caption);
}

// After an approval and after a cancellation alike.
void SaleWindow::afterApprovalSteps(bool)
{
    // The approval flag is not passed on, so a cancellation runs the same print, drawer and
    // new-document steps.
    SaleWindowSteps::afterApproval(
        m_dm, [this] { printDocument(); }, [this] { newDocument(); }, m_policy.alwaysNewAfterApproval);
}

// The availability check is repeated here because "/" and the button can both reach this method.
// readyForCheckout and the save can both refuse, and either refusal puts the focus on the refused
// box. showRecord refreshes the amount box before its text goes to the payment dialog, which is
// created on first use.
bool SaleWindow::checkout()
{
    if (!checkoutAvailable())
        return false;
    if (!readyForCheckout() || !m_sale->save()) {
        focusRefusedBox();
        return false;
    }
    m_sale->loadCustomerInfo();
    showRecord();
    if (!XSDJZ)
        TXSDJZ::create(m_dm, this);
    XSDJZ->payFor(m_policy.paymentTag, m_amountDue->text());
    return true;
}

QString SaleWindow::paymentDocumentNumber() const
{
    // Empty when no sale is open, so the payment dialog has no number to show.
    return m_sale->isOpen() ? m_sale->number() : QString();
}

bool SaleWindow::paymentDocumentApproved() const
{
    return m_sale->isApproved();
}

double SaleWindow::paymentDocumentTotal() const
{
    return Database::toNumber(m_sale->header(QStringLiteral("ZJE")));
}

// Reads the two-decimal text that showCustomerInfo wrote, not the sale's own figure.
double SaleWindow::paymentCustomerBalance() const
{
    return Database::toNumber(m_balance->text());
}

void SaleWindow::writePayment(const PaymentFigures &payment)
{
    SalePayment::writeInto(*m_sale, payment);
}

void SaleWindow::approvePayment()
{
    // Clicking the button sends the payment's approval down the form's own approve path, even
    // though the button is hidden.
    approveButton()->click();
}

bool SaleWindow::pickOneCustomer(const QString &typed, QString &picked)
{
    // A chooser that closes with nothing picked counts as a failure.
    return pickCustomer(typed, picked) && !picked.isEmpty();
}

void SaleWindow::chooseCustomer()
{
    // The lookup runs only when a chooser exists and opened.
    if (openCustomerChooser())
        lookupCustomer(true);
}

void SaleWindow::addCustomer()
{
    // Nothing happens unless the add-member dialog exists and the sale can still be edited.
    if (TJKH && m_sale->isOpen() && !m_sale->isApproved())
        TJKH->addFor(m_policy.memberTag);
}

void SaleWindow::takeNewMember(const QString &code)
{
    // The code goes into both the box and the header before the lookup reads it.
    m_code->setText(code);
    m_sale->setHeader(QStringLiteral("KHBM"), code);
    lookupCustomer(true);
}

void SaleWindow::chooseStockGoods()
{
    // Goods can be chosen only for an open, unapproved sale.
    if (XZSP_XS && m_sale->isOpen() && !m_sale->isApproved())
        XZSP_XS->choose(m_policy.goodsTag);
}

void SaleWindow::showQuickChooser(const QString &text, const QVector<QSqlRecord> &)
{
    // The matches found by the base class are not used; the quick chooser searches with the typed
    // text.
    if (xspxxs)
        xspxxs->showFor(m_policy.goodsTag, text);
}
