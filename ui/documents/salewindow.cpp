#include "ui/documents/salewindow.h"

#include "core/clock.h"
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
#include <QDoubleValidator>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString Caption = QStringLiteral("提示");
const QStringList PriceColumns{QStringLiteral("ZQDJ"), QStringLiteral("ZK"), QStringLiteral("DJ"), QStringLiteral("JE")};

void showText(QLineEdit *box, const QString &text)
{
    // Setting the same text again would move the cursor of a box being typed in.
    if (box->text() != text)
        box->setText(text);
}

QLabel *hint(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: #000080;"));
    return l;
}

} // namespace

SaleWindow::SaleWindow(SalesDocument *sale, const QVector<GridColumn> &columns, SaleWindowPolicy policy, TDM_CS &dm,
                       QWidget *parent)
    : GoodsDocumentForm(sale, columns, parent)
    , m_policy(std::move(policy))
    , m_dm(dm)
    , m_sale(sale)
    , m_date(new QDateEdit(this))
    , m_code(new QLineEdit(this))
    , m_customerButton(new QPushButton(QStringLiteral("..."), this))
    , m_name(new QLineEdit(this))
    , m_level(new QComboBox(this))
    , m_addCustomer(new QPushButton(QStringLiteral("添加新客户"), this))
    , m_maker(new QLineEdit(this))
    , m_balance(new QLineEdit(this))
    , m_debt(new QLineEdit(this))
    , m_amountDue(new QLineEdit(this))
    , m_points(new QLineEdit(this))
    , m_double(new QPushButton(QStringLiteral("双倍积分"), this))
    , m_halve(new QPushButton(QStringLiteral("取消双倍"), this))
    , m_checkout(new QPushButton(QStringLiteral("结　账 (/或F5)"), this))
{
    addToolButton(QStringLiteral("新增[&A]"), &DocumentForm::newDocument);
    addToolButton(QStringLiteral("保存[&S]"), &DocumentForm::saveDocument);
    addToolButton(QStringLiteral("删除[&D]"), &DocumentForm::deleteDocument);
    addToolButton(QStringLiteral("设计[&J]"), &DocumentForm::designDocument);
    addToolButton(QStringLiteral("打印[&P]"), &DocumentForm::printDocument);
    toolBar()->addAction(QStringLiteral("退出(&E)"), this, &DocumentForm::closeWindow);
    toolBar()->addSeparator();
    for (auto [label, box] : {std::pair{QStringLiteral("账户余额："), m_balance}, std::pair{QStringLiteral("账户欠款："), m_debt}}) {
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        box->setFixedWidth(90);
        box->setAlignment(Qt::AlignRight);
        toolBar()->addWidget(new QLabel(label, this));
        toolBar()->addWidget(box);
    }

    if (auto *label = qobject_cast<QLabel *>(headerLayout()->itemAtPosition(0, 0)->widget()))
        label->setText(QStringLiteral("单    号："));
    numberBox()->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000000000000")) + 16);
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_code->setObjectName(QStringLiteral("KHBM"));
    m_code->setMaxLength(50);
    m_code->setFixedWidth(110);
    m_customerButton->setFixedWidth(28);
    m_name->setObjectName(QStringLiteral("KHMC"));
    m_name->setAccessibleName(QStringLiteral("客户名称"));
    m_name->setMaxLength(50);
    m_level->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                       QStringLiteral("4"), QStringLiteral("5")});
    m_level->setObjectName(QStringLiteral("JG"));
    m_level->setAccessibleName(QStringLiteral("适用价格"));
    m_maker->setReadOnly(true);
    m_maker->setFocusPolicy(Qt::NoFocus);
    for (QPushButton *b : {m_customerButton, m_addCustomer, m_double, m_halve, m_checkout})
        b->setAutoDefault(false);
    // Clicking them leaves the code box where it is: its lookup must not run under their dialogs.
    m_customerButton->setFocusPolicy(Qt::NoFocus);
    m_addCustomer->setFocusPolicy(Qt::NoFocus);

    m_amountDue->setReadOnly(true);
    m_amountDue->setFocusPolicy(Qt::NoFocus);
    m_amountDue->setAlignment(Qt::AlignRight);
    m_points->setValidator(new QDoubleValidator(0, 1e9, 6, m_points));
    m_double->setEnabled(false);
    m_halve->setEnabled(false);
    m_checkout->setEnabled(false);
    m_addCustomer->setEnabled(false);
    approveButton()->hide(); // a sale is approved by the payment dialog only

    // Boxes into the document.
    connect(m_date, &QDateEdit::dateChanged, this, [this](QDate d) { m_sale->setHeader(QStringLiteral("RQ"), d); });
    connect(m_code, &QLineEdit::textEdited, this,
            [this](const QString &t) { m_sale->setHeader(QStringLiteral("KHBM"), t); });
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString &t) { m_sale->setHeader(QStringLiteral("KHMC"), t); });
    connect(m_level, &QComboBox::activated, this, [this](int level) { m_sale->setPriceLevel(level); });
    connect(m_points, &QLineEdit::textEdited, this, [this](const QString &t) {
        bool ok = false;
        const double v = t.trimmed().toDouble(&ok);
        m_sale->setHeader(QStringLiteral("JF"), ok ? QVariant(Decimal::quantize(v)) : QVariant());
    });
    connect(m_points, &QLineEdit::textChanged, this, [this](const QString &t) {
        // Once on, the points buttons stay on.
        if (!t.isEmpty() && t != QLatin1String("0")) {
            m_double->setEnabled(true);
            m_halve->setEnabled(true);
        }
    });
    connect(m_double, &QPushButton::clicked, this, [this] {
        m_sale->doublePoints();
        showHeader();
    });
    connect(m_halve, &QPushButton::clicked, this, [this] {
        m_sale->halvePoints();
        showHeader();
    });
    connect(m_customerButton, &QPushButton::clicked, this, &SaleWindow::chooseCustomer);
    connect(m_addCustomer, &QPushButton::clicked, this, &SaleWindow::addCustomer);
    connect(m_checkout, &QPushButton::clicked, this, [this] { checkout(); });
    connect(grid(), &DataGrid::ellipsisClicked, this, [this](int row, const QString &) {
        setCurrentLine(row);
        chooseStockGoods();
    });
    connect(m_sale, &SalesDocument::customerInfoChanged, this, &SaleWindow::showCustomerInfo);
    connect(m_sale, &SalesDocument::priceLevelChanged, this, [this](int level) {
        const QSignalBlocker block(m_level);
        m_level->setCurrentIndex(level);
    });
    connect(m_sale, &DocumentRecord::headerChanged, this, [this](const QString &field) {
        if (field == QLatin1String("KHBM") || field == QLatin1String("KHMC"))
            showNameBoxState();
    });

    m_customerTag = ChooserTargets::customers().add(m_policy.customerTag, this);
    m_memberTag = ChooserTargets::addedMembers().add(m_policy.memberTag, this);
    m_goodsTag = ChooserTargets::goodsLines().add(m_policy.goodsTag, this);
    m_paymentTag = PaymentTargets::callers().add(m_policy.paymentTag, this);
}

QHBoxLayout *SaleWindow::customerRow()
{
    auto *customer = new QHBoxLayout;
    customer->setSpacing(2);
    customer->addWidget(m_code);
    customer->addWidget(m_customerButton);
    customer->addWidget(m_name, 1);
    customer->addWidget(m_level);
    customer->addWidget(m_addCustomer);
    return customer;
}

GridNavigator *SaleWindow::finishSaleWindow()
{
    auto *keys = new QHBoxLayout;
    for (const char *text : {"选择客户：F2", "快捷选择：F3或Home", "弹出钱箱：F6", "结  账：/或F5", "新  增：F1",
                             "删除行：Delete", "商品明细：End"})
        keys->addWidget(hint(QString::fromUtf8(text), this));
    keys->addStretch();
    static_cast<QVBoxLayout *>(layout())->addLayout(keys);

    GridNavigator *nav = useGridNavigator(NavigatorLock::Whole);
    useDeleteLineKey();
    useNewKey();
    usePartnerChooserKey(m_customerButton);
    useQuickEntryKeys();
    useGridKey();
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
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && isAncestorOf(now))
            now->installEventFilter(this);
    });
    return nav;
}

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
    if (event->type() == QEvent::FocusOut && watched == m_code) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Leaving the box for another control of the window, not for a dialog or a menu.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !m_code->text().isEmpty()
            && m_code->isEnabled())
            QMetaObject::invokeMethod(this, [this] {
                if (!QApplication::activeModalWidget())
                    lookupCustomer(false);
            }, Qt::QueuedConnection);
    }
    return GoodsDocumentForm::eventFilter(watched, event);
}

void SaleWindow::applyPrintAndNumberRights()
{
    const QString rights = m_dm.CurrentUserRights;
    if (QAction *print = action(QStringLiteral("打印[&P]")))
        print->setEnabled(Rights::textGrants(rights, Rights::Reprint));
    numberBox()->setReadOnly(!Rights::textGrants(rights, Rights::ChangeBillNo));
}

void SaleWindow::applyPriceRight()
{
    const bool prices = Rights::granted(m_dm, Rights::ChangePrice, Rights::Copy::Now);
    for (const QString &field : PriceColumns)
        grid()->setColumnReadOnly(grid()->columnIndex(field), !prices, !prices);
}

void SaleWindow::showHeader()
{
    const SalesDocument &d = *m_sale;
    {
        const QSignalBlocker b1(m_date), b2(m_level);
        const QDate day = Database::toDate(d.header(QStringLiteral("RQ")));
        m_date->setDate(day.isValid() ? day : Clock::today());
        showText(m_code, d.header(QStringLiteral("KHBM")).toString());
        showText(m_name, d.header(QStringLiteral("KHMC")).toString());
        m_level->setCurrentIndex(d.priceLevel());
        showText(m_maker, d.header(QStringLiteral("ZDR")).toString());
        showOwnHeader();
    }
    showText(m_amountDue, d.lines().isEmpty() ? QString()
                                              : Decimal::toFixed(Database::toNumber(d.header(QStringLiteral("ZJE"))), 2));
    const QVariant points = d.header(QStringLiteral("JF"));
    showText(m_points, points.isNull() || points.toString().isEmpty() ? QString() : Decimal::toText(Database::toNumber(points)));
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
    const bool walkIn = m_sale->header(QStringLiteral("KHBM")).toString() == Schema::WalkInCustomerCode;
    const bool open = walkIn && m_sale->isOpen() && !m_sale->isApproved();
    m_name->setEnabled(open);
    m_name->setReadOnly(!open);
    if (m_policy.paintNameBox) {
        QPalette p = m_name->palette();
        p.setColor(QPalette::Base, open ? palette().color(QPalette::HighlightedText) : palette().color(QPalette::Button));
        m_name->setPalette(p);
    }
}

bool SaleWindow::checkoutAvailable() const
{
    return m_sale->isOpen() && !m_sale->isApproved()
        && (!m_policy.checkoutNeedsAmountDue || !m_amountDue->text().isEmpty());
}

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

void SaleWindow::newDocument()
{
    GoodsDocumentForm::newDocument();
    if (m_sale->isOpen() && m_sale->isNewNumber() && Settings::isOn(Settings::FocusCustomerOnNew))
        m_code->setFocus();
}

void SaleWindow::printDocument()
{
    SaleWindowSteps::print(*this, *m_sale, Caption, [this] { printRecord(false); });
}

bool SaleWindow::printReceipt()
{
    return SaleWindowSteps::printReceipt(*this, *m_sale, Caption);
}

// After an approval and after a cancellation alike.
void SaleWindow::afterApprovalSteps(bool)
{
    SaleWindowSteps::afterApproval(
        m_dm, [this] { printDocument(); }, [this] { newDocument(); }, m_policy.alwaysNewAfterApproval);
}

bool SaleWindow::checkout()
{
    if (!checkoutAvailable() || !readyForCheckout() || !m_sale->save())
        return false;
    m_sale->loadCustomerInfo();
    showRecord();
    if (!XSDJZ)
        TXSDJZ::create(m_dm, this);
    XSDJZ->payFor(m_policy.paymentTag, m_amountDue->text());
    return true;
}

QString SaleWindow::paymentDocumentNumber() const
{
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
    approveButton()->click();
}

void SaleWindow::openDrawer()
{
    if (m_policy.drawerForAdministratorOnly && m_dm.CurrentUserCode != Schema::AdministratorCode) {
        Messages::information(QStringLiteral("本功能仅管理员可用！"), Caption);
        return;
    }
    m_dm.loadDrawerSettings();
    m_dm.OpenCashDrawer();
}

void SaleWindow::lookupCustomer(bool exact)
{
    if (!m_sale->isOpen() || m_sale->isApproved())
        return;
    const QString code = m_code->text();
    QVector<QSqlRecord> rows;
    try {
        rows = m_sale->findCustomers(code, exact);
    } catch (const DbError &) {
        rows.clear();
    }
    if (rows.isEmpty()) {
        Messages::information(QStringLiteral("您所输入的编码不存在！"), Caption);
        m_sale->setHeader(QStringLiteral("KHBM"), QString());
        m_sale->setHeader(QStringLiteral("KHMC"), QString());
        showHeader();
        m_code->setFocus();
        return;
    }
    if (rows.size() > 1) {
        QString picked;
        if (!pickCustomer(code, picked) || picked.isEmpty())
            return;
        try {
            rows = m_sale->findCustomers(picked, true);
        } catch (const DbError &) {
            return;
        }
        if (rows.isEmpty())
            return;
    }
    m_sale->takeCustomer(rows.first());
    showHeader();
    if (m_sale->header(QStringLiteral("KHBM")).toString() == Schema::WalkInCustomerCode)
        m_name->setFocus();
}

void SaleWindow::chooseCustomer()
{
    if (openCustomerChooser())
        lookupCustomer(true);
}

void SaleWindow::addCustomer()
{
    if (TJKH && m_sale->isOpen() && !m_sale->isApproved())
        TJKH->addFor(m_policy.memberTag);
}

void SaleWindow::takeNewMember(const QString &code)
{
    m_code->setText(code);
    m_sale->setHeader(QStringLiteral("KHBM"), code);
    lookupCustomer(true);
}

void SaleWindow::setCustomerCode(const QString &code)
{
    m_code->setText(code);
    m_sale->setHeader(QStringLiteral("KHBM"), code);
}

void SaleWindow::setCustomerName(const QString &name)
{
    m_name->setText(name);
    m_sale->setHeader(QStringLiteral("KHMC"), name);
}

void SaleWindow::chooseStockGoods()
{
    if (XZSP_XS && m_sale->isOpen() && !m_sale->isApproved())
        XZSP_XS->choose(m_policy.goodsTag);
}

void SaleWindow::showQuickChooser(const QString &text, const QVector<QSqlRecord> &)
{
    if (xspxxs)
        xspxxs->showFor(m_policy.goodsTag, text);
}
