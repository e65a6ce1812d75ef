#include "pos/tposxsd.h"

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
#include "ui/choosers/tposxzkh.h"
#include "ui/choosers/txspxxs.h"
#include "ui/choosers/txzsp_xs.h"
#include "ui/documents/gridnavigator.h"
#include "ui/documents/salewindowsteps.h"
#include "ui/members/ttjkh.h"
#include "ui/payment/txsdjz.h"
#include "ui/printformats/tgg_dj.h"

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
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString Caption = QStringLiteral("提示");
const QString CustomerTag = QStringLiteral("TPOSXSD");
const QString GoodsTag = QStringLiteral("tposxsd");
const QString MemberTag = QStringLiteral("TXSDPOS");
const QStringList PriceColumns{QStringLiteral("ZQDJ"), QStringLiteral("ZK"), QStringLiteral("DJ"), QStringLiteral("JE")};

// Cost and margin stay hidden for every user; no price format, no saved layout.
QVector<GridColumn> counterColumns()
{
    using G = GridColumn;
    return {G::text(QStringLiteral("ID"), QStringLiteral("ID")).hidden(),
            G::text(QStringLiteral("SPBM"), QStringLiteral("商品编码"), 110).footerLabel(QStringLiteral("合 计：")).ellipsis(),
            G::text(QStringLiteral("SPMC"), QStringLiteral("商品名称"), 220).readOnlyColumn(),
            G::text(QStringLiteral("TXM"), QStringLiteral("条形码")).hidden(),
            G::text(QStringLiteral("XH"), QStringLiteral("型号")).hidden(),
            G::text(QStringLiteral("DW"), QStringLiteral("单位"), 60).readOnlyColumn(),
            G::text(QStringLiteral("SCCJ"), QStringLiteral("其他属性")).hidden(),
            G::text(QStringLiteral("YXQZ"), QStringLiteral("有效期至")).hidden(),
            G::text(QStringLiteral("ZQDJ"), QStringLiteral("原价"), 90),
            G::text(QStringLiteral("SL"), QStringLiteral("数量"), 80).sum(),
            G::text(QStringLiteral("ZK"), QStringLiteral("折扣率（%）"), 90),
            G::text(QStringLiteral("DJ"), QStringLiteral("单价"), 90),
            G::text(QStringLiteral("JE"), QStringLiteral("金额"), 100).sum(),
            G::text(QStringLiteral("JJ"), QStringLiteral("进价")).hidden().sum(),
            G::text(QStringLiteral("ML"), QStringLiteral("毛利")).hidden().readOnlyColumn().sum(),
            G::text(QStringLiteral("BZ"), QStringLiteral("备注"), 120),
            G::text(QStringLiteral("TJFJE"), QStringLiteral("积分金额")).hidden().sum(),
            G::text(QStringLiteral("MXJF"), QStringLiteral("单品积分"), 80).sum()};
}

void showText(QLineEdit *box, const QString &text)
{
    if (box->text() != text)
        box->setText(text);
}

QLabel *hint(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: #000080;"));
    return l;
}

void setPixelFont(QWidget *w, int pixels, bool bold)
{
    QFont f = w->font();
    f.setPixelSize(pixels);
    f.setBold(bold);
    w->setFont(f);
}

} // namespace

TPOSxsd::TPOSxsd(TDM_CS &dm, QWidget *parent)
    : GoodsDocumentForm(new CounterSale(dm), counterColumns(), parent)
    , m_dm(dm)
    , m_document(static_cast<CounterSale *>(&record()))
    , m_newBillTimer(new QTimer(this))
    , m_date(new QDateEdit(this))
    , m_code(new QLineEdit(this))
    , m_customerButton(new QPushButton(QStringLiteral("..."), this))
    , m_name(new QLineEdit(this))
    , m_level(new QComboBox(this))
    , m_addCustomer(new QPushButton(QStringLiteral("添加新客户"), this))
    , m_daySales(new QPushButton(QStringLiteral("本日销售单查询"), this))
    , m_dayLines(new QPushButton(QStringLiteral("本日销售明细查询"), this))
    , m_maker(new QLineEdit(this))
    , m_remark(new QPlainTextEdit(this))
    , m_balance(new QLineEdit(this))
    , m_debt(new QLineEdit(this))
    , m_amountDue(new QLineEdit(this))
    , m_points(new QLineEdit(this))
    , m_double(new QPushButton(QStringLiteral("双倍积分"), this))
    , m_halve(new QPushButton(QStringLiteral("取消双倍"), this))
    , m_checkout(new QPushButton(QStringLiteral("结　账 (/或F5)"), this))
    , m_suspend(new QPushButton(QStringLiteral("挂    单   [&G]"), this))
    , m_recall(new QPushButton(QStringLiteral("提    单   [&T]"), this))
{
    setObjectName(QStringLiteral("POSxsd"));
    setWindowFlags(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("前台销售"));
    move(0, 0);

    m_newBillTimer->setSingleShot(true);
    m_newBillTimer->setInterval(1);
    connect(m_newBillTimer, &QTimer::timeout, this, [this] { newDocument(); });

    addToolButton(QStringLiteral("新增[&A]"), &DocumentForm::newDocument);
    addToolButton(QStringLiteral("保存[&S]"), &DocumentForm::saveDocument);
    addToolButton(QStringLiteral("删除[&D]"), &DocumentForm::deleteDocument);
    addToolButton(QStringLiteral("设计[&J]"), &DocumentForm::designDocument);
    addToolButton(QStringLiteral("打印[&P]"), &DocumentForm::printDocument);
    toolBar()->addAction(QStringLiteral("退出(&E)"), this, &QWidget::close);
    toolBar()->addSeparator();
    for (auto [label, box] : {std::pair{QStringLiteral("账户余额："), m_balance}, std::pair{QStringLiteral("账户欠款："), m_debt}}) {
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        box->setFixedWidth(90);
        box->setAlignment(Qt::AlignRight);
        toolBar()->addWidget(new QLabel(label, this));
        toolBar()->addWidget(box);
    }

    // Header.
    if (auto *label = qobject_cast<QLabel *>(headerLayout()->itemAtPosition(0, 0)->widget()))
        label->setText(QStringLiteral("单    号："));
    numberBox()->setMaxLength(16);
    numberBox()->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000000000000")) + 16);
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_code->setObjectName(QStringLiteral("KHBM"));
    m_code->setMaxLength(50);
    m_code->setFixedWidth(110);
    m_customerButton->setFixedWidth(28);
    m_name->setObjectName(QStringLiteral("KHMC"));
    m_name->setMaxLength(50);
    m_level->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                       QStringLiteral("4"), QStringLiteral("5")});
    m_level->setObjectName(QStringLiteral("JG"));
    m_maker->setReadOnly(true);
    m_maker->setFocusPolicy(Qt::NoFocus);
    m_remark->hide();
    for (QPushButton *b : {m_customerButton, m_addCustomer, m_daySales, m_dayLines, m_double, m_halve, m_checkout,
                           m_suspend, m_recall})
        b->setAutoDefault(false);
    // Clicking them leaves the code box where it is: its lookup must not run under their dialogs.
    m_customerButton->setFocusPolicy(Qt::NoFocus);
    m_addCustomer->setFocusPolicy(Qt::NoFocus);

    QGridLayout *h = headerLayout();
    h->addWidget(new QLabel(QStringLiteral("日期："), this), 0, 2);
    h->addWidget(m_date, 0, 3);
    h->addWidget(new QLabel(QStringLiteral("经办人："), this), 0, 4);
    h->addWidget(useHandlerBox(), 0, 5);
    h->addWidget(new QLabel(QStringLiteral("制单人："), this), 0, 6);
    h->addWidget(m_maker, 0, 7);
    h->addWidget(new QLabel(QStringLiteral("客    户："), this), 1, 0);
    auto *customer = new QHBoxLayout;
    customer->setSpacing(2);
    customer->addWidget(m_code);
    customer->addWidget(m_customerButton);
    customer->addWidget(m_name, 1);
    customer->addWidget(m_level);
    customer->addWidget(m_addCustomer);
    customer->addSpacing(20);
    customer->addWidget(m_daySales);
    customer->addWidget(m_dayLines);
    h->addLayout(customer, 1, 1, 1, 7);
    h->setColumnStretch(7, 1);

    // Goods panel in the large font.
    for (QWidget *w : std::initializer_list<QWidget *>{quickEntryLabel(), quickEntryBox(), chooseGoodsButton()})
        setPixelFont(w, 24, true);
    quickEntryBox()->setMinimumWidth(320);
    QLabel *goodsHint = hint(QStringLiteral("可直接输入编码、条码、简拼进行选择！也可输数量"), this);
    setPixelFont(goodsHint, 24, true);
    goodsBarLayout()->insertWidget(goodsBarLayout()->indexOf(chooseGoodsButton()) + 1, goodsHint);

    // Footer.
    m_amountDue->setReadOnly(true);
    m_amountDue->setFocusPolicy(Qt::NoFocus);
    m_amountDue->setAlignment(Qt::AlignRight);
    m_amountDue->setFixedWidth(200);
    setPixelFont(m_amountDue, 35, true);
    m_points->setFixedWidth(80);
    m_points->setValidator(new QDoubleValidator(0, 1e9, 6, m_points));
    m_double->setEnabled(false);
    m_halve->setEnabled(false);
    m_checkout->setEnabled(false);
    m_addCustomer->setEnabled(false);
    setPixelFont(m_checkout, 22, true);
    m_checkout->setMinimumHeight(48);
    // Payment is entered in the payment dialog only; no cancel-approval on this screen.
    approveButton()->hide();
    cancelApprovalButton()->hide();
    QHBoxLayout *f = footerLayout();
    int at = 0;
    for (QWidget *w : std::initializer_list<QWidget *>{new QLabel(QStringLiteral("应收："), this), m_amountDue,
                                                       new QLabel(QStringLiteral("本单积分:"), this), m_points, m_double,
                                                       m_halve, m_checkout, m_suspend, m_recall})
        f->insertWidget(at++, w);
    auto *keys = new QHBoxLayout;
    for (const char *text : {"选择客户：F2", "快捷选择：F3或Home", "弹出钱箱：F6", "结  账：/或F5", "新  增：F1",
                             "删除行：Delete", "商品明细：End"})
        keys->addWidget(hint(QString::fromUtf8(text), this));
    keys->addStretch();
    static_cast<QVBoxLayout *>(layout())->addLayout(keys);

    // The shared pieces and the screen's keys.
    GridNavigator *nav = useGridNavigator(GoodsDocumentForm::NavigatorLock::Whole);
    for (GridNavigator::Button b : {GridNavigator::Prior, GridNavigator::Next})
        nav->button(b)->hide();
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
    addApprovalLocked(m_addCustomer);
    for (QWidget *w : std::initializer_list<QWidget *>{m_date, m_code, m_name, m_level, m_points, m_customerButton})
        watchKeys(w);

    connect(m_date, &QDateEdit::dateChanged, this, [this](QDate d) { m_document->setHeader(QStringLiteral("RQ"), d); });
    connect(m_code, &QLineEdit::textEdited, this,
            [this](const QString &t) { m_document->setHeader(QStringLiteral("KHBM"), t); });
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString &t) { m_document->setHeader(QStringLiteral("KHMC"), t); });
    connect(m_level, &QComboBox::activated, this, [this](int level) { m_document->setPriceLevel(level); });
    connect(m_points, &QLineEdit::textEdited, this, [this](const QString &t) {
        bool ok = false;
        const double v = t.trimmed().toDouble(&ok);
        m_document->setHeader(QStringLiteral("JF"), ok ? QVariant(Decimal::quantize(v)) : QVariant());
    });
    connect(m_points, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (!t.isEmpty() && t != QLatin1String("0")) {
            m_double->setEnabled(true);
            m_halve->setEnabled(true);
        }
    });
    connect(m_double, &QPushButton::clicked, this, [this] {
        m_document->doublePoints();
        showHeader();
    });
    connect(m_halve, &QPushButton::clicked, this, [this] {
        m_document->halvePoints();
        showHeader();
    });
    connect(m_customerButton, &QPushButton::clicked, this, &TPOSxsd::chooseCustomer);
    connect(m_addCustomer, &QPushButton::clicked, this, &TPOSxsd::addCustomer);
    connect(m_checkout, &QPushButton::clicked, this, [this] { checkout(); });
    // Suspend, recall and the day's queries come with their own windows; until then they do nothing.
    connect(grid(), &DataGrid::ellipsisClicked, this, [this](int row, const QString &) {
        setCurrentLine(row);
        chooseStockGoods();
    });
    connect(m_document, &SalesDocument::customerInfoChanged, this, &TPOSxsd::showCustomerInfo);
    connect(m_document, &SalesDocument::priceLevelChanged, this, [this](int level) {
        const QSignalBlocker block(m_level);
        m_level->setCurrentIndex(level);
    });
    connect(m_document, &DocumentRecord::headerChanged, this, [this](const QString &field) {
        if (field == QLatin1String("KHBM") || field == QLatin1String("KHMC"))
            showNameBoxState();
    });

    m_customerTag = ChooserTargets::customers().add(CustomerTag, this);
    m_memberTag = ChooserTargets::addedMembers().add(MemberTag, this);
    m_goodsTag = ChooserTargets::goodsLines().add(GoodsTag, this);
    m_paymentTag = PaymentTargets::callers().add(PaymentTargets::FrontCounterTag, this);

    // "/" is the checkout key wherever the focus is, also in grid cells; it is never typed.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && isAncestorOf(now))
            now->installEventFilter(this);
    });
    applyRights();
    showRecord();
}

void TPOSxsd::startNewBillTimer()
{
    m_newBillTimer->start();
}

bool TPOSxsd::eventFilter(QObject *watched, QEvent *event)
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
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !m_code->text().isEmpty()
            && m_code->isEnabled())
            QMetaObject::invokeMethod(this, [this] {
                if (!QApplication::activeModalWidget())
                    lookupCustomer(false);
            }, Qt::QueuedConnection);
    }
    return GoodsDocumentForm::eventFilter(watched, event);
}

void TPOSxsd::showEvent(QShowEvent *event)
{
    GoodsDocumentForm::showEvent(event);
    applyPriceRight();
}

// Print and the number box by the rights read at login.
void TPOSxsd::applyRights()
{
    const QString rights = m_dm.CurrentUserRights;
    if (QAction *print = action(QStringLiteral("打印[&P]")))
        print->setEnabled(Rights::textGrants(rights, Rights::Reprint));
    numberBox()->setReadOnly(!Rights::textGrants(rights, Rights::ChangeBillNo));
}

// The price columns by the employee row as it is now.
void TPOSxsd::applyPriceRight()
{
    const bool prices = Rights::granted(m_dm, Rights::ChangePrice, Rights::Copy::Now);
    for (const QString &field : PriceColumns)
        grid()->setColumnReadOnly(grid()->columnIndex(field), !prices, !prices);
}

void TPOSxsd::showHeader()
{
    const CounterSale &d = *m_document;
    {
        const QSignalBlocker b1(m_date), b2(m_level);
        const QDate day = Database::toDate(d.header(QStringLiteral("RQ")));
        m_date->setDate(day.isValid() ? day : Clock::today());
        showText(m_code, d.header(QStringLiteral("KHBM")).toString());
        showText(m_name, d.header(QStringLiteral("KHMC")).toString());
        m_level->setCurrentIndex(d.priceLevel());
        showText(m_maker, d.header(QStringLiteral("ZDR")).toString());
    }
    showText(m_amountDue, d.lines().isEmpty() ? QString()
                                              : Decimal::toFixed(Database::toNumber(d.header(QStringLiteral("ZJE"))), 2));
    const QVariant points = d.header(QStringLiteral("JF"));
    showText(m_points, points.isNull() || points.toString().isEmpty() ? QString() : Decimal::toText(Database::toNumber(points)));
    m_checkout->setEnabled(checkoutAvailable());
    showCustomerInfo();
    showNameBoxState();
}

void TPOSxsd::showCustomerInfo()
{
    showText(m_balance, Decimal::toFixed(m_document->customerBalance(), 2));
    showText(m_debt, Decimal::toFixed(m_document->customerDebt(), 2));
}

// The walk-in buyer's name is typed freely; any other customer's name comes from the lookup.
void TPOSxsd::showNameBoxState()
{
    const bool walkIn = m_document->header(QStringLiteral("KHBM")).toString() == Schema::WalkInCustomerCode;
    const bool open = walkIn && m_document->isOpen() && !m_document->isApproved();
    m_name->setEnabled(open);
    m_name->setReadOnly(!open);
}

bool TPOSxsd::checkoutAvailable() const
{
    return m_document->isOpen() && !m_document->isApproved();
}

void TPOSxsd::showApprovalState(bool approved)
{
    GoodsDocumentForm::showApprovalState(approved);
    m_checkout->setEnabled(checkoutAvailable());
    m_addCustomer->setEnabled(m_document->isOpen() && !approved);
    if (approved) {
        m_double->setEnabled(false);
        m_halve->setEnabled(false);
    }
    showNameBoxState();
}

void TPOSxsd::newDocument()
{
    GoodsDocumentForm::newDocument();
    if (m_document->isOpen() && m_document->isNewNumber() && Settings::isOn(Settings::FocusCustomerOnNew))
        m_code->setFocus();
}

// The customer and at least one line, or a message and nothing else.
bool TPOSxsd::billComplete()
{
    if (!m_document->isOpen())
        return false;
    if (m_document->header(QStringLiteral("KHMC")).toString().isEmpty()
        || m_document->header(QStringLiteral("KHBM")).toString().isEmpty()) {
        Messages::information(QStringLiteral("请输入客户编码和姓名!"), Caption);
        return false;
    }
    if (m_document->lines().isEmpty()) {
        Messages::information(QStringLiteral("请先选择商品！"), Caption);
        return false;
    }
    return true;
}

void TPOSxsd::saveDocument()
{
    if (!billComplete())
        return;
    if (m_document->save()) {
        Messages::information(QStringLiteral("保存成功！"), Caption);
        m_document->loadCustomerInfo();
    }
    showRecord();
}

void TPOSxsd::printDocument()
{
    SaleWindowSteps::print(*this, *m_document, Caption, [this] { printRecord(false); });
}

bool TPOSxsd::printReceipt()
{
    return SaleWindowSteps::printReceipt(*this, *m_document, Caption);
}

// The sale is approved: whatever the print and the drawer did, the next customer gets a new bill.
void TPOSxsd::afterApprovalSteps(bool)
{
    SaleWindowSteps::afterApproval(
        m_dm, [this] { printDocument(); }, [this] { newDocument(); }, true);
}

void TPOSxsd::designDocument()
{
    TGG_DJ::PrintFormatCaller = QStringLiteral("Q");
    GoodsDocumentForm::designDocument();
}

bool TPOSxsd::checkout()
{
    if (!checkoutAvailable() || !billComplete())
        return false;
    if (!m_document->save())
        return false;
    m_document->loadCustomerInfo();
    showRecord();
    if (!XSDJZ)
        TXSDJZ::create(m_dm, this);
    XSDJZ->payFor(PaymentTargets::FrontCounterTag, m_amountDue->text());
    return true;
}

QString TPOSxsd::paymentDocumentNumber() const
{
    return m_document->isOpen() ? m_document->number() : QString();
}

bool TPOSxsd::paymentDocumentApproved() const
{
    return m_document->isApproved();
}

double TPOSxsd::paymentDocumentTotal() const
{
    return Database::toNumber(m_document->header(QStringLiteral("ZJE")));
}

double TPOSxsd::paymentCustomerBalance() const
{
    return Database::toNumber(m_balance->text());
}

void TPOSxsd::writePayment(const PaymentFigures &payment)
{
    SalePayment::writeInto(*m_document, payment);
}

void TPOSxsd::approvePayment()
{
    approveButton()->click();
}

void TPOSxsd::openDrawer()
{
    m_dm.loadDrawerSettings();
    m_dm.OpenCashDrawer();
}

void TPOSxsd::lookupCustomer(bool exact)
{
    if (!m_document->isOpen() || m_document->isApproved())
        return;
    const QString code = m_code->text();
    QVector<QSqlRecord> rows;
    try {
        rows = m_document->findCustomers(code, exact);
    } catch (const DbError &) {
        rows.clear();
    }
    if (rows.isEmpty()) {
        Messages::information(QStringLiteral("您所输入的编码不存在！"), Caption);
        m_document->setHeader(QStringLiteral("KHBM"), QString());
        m_document->setHeader(QStringLiteral("KHMC"), QString());
        showHeader();
        m_code->setFocus();
        return;
    }
    if (rows.size() > 1) {
        if (!posxzkh)
            return;
        // The typed text stays in the code box while the chooser searches it.
        m_document->setHeader(QStringLiteral("KHBM"), QString());
        posxzkh->choose(CustomerTag, code);
        const QString picked = m_document->header(QStringLiteral("KHBM")).toString();
        if (picked.isEmpty()) {
            showText(m_code, QString());
            return;
        }
        try {
            rows = m_document->findCustomers(picked, true);
        } catch (const DbError &) {
            return;
        }
        if (rows.isEmpty())
            return;
    }
    m_document->takeCustomer(rows.first());
    showHeader();
    if (m_document->header(QStringLiteral("KHBM")).toString() == Schema::WalkInCustomerCode)
        m_name->setFocus();
}

void TPOSxsd::chooseCustomer()
{
    if (!posxzkh)
        return;
    posxzkh->choose(CustomerTag);
    lookupCustomer(true);
}

void TPOSxsd::addCustomer()
{
    if (TJKH && m_document->isOpen() && !m_document->isApproved())
        TJKH->addFor(MemberTag);
}

void TPOSxsd::takeNewMember(const QString &code)
{
    m_code->setText(code);
    m_document->setHeader(QStringLiteral("KHBM"), code);
    lookupCustomer(true);
}

void TPOSxsd::setCustomerCode(const QString &code)
{
    m_code->setText(code);
    m_document->setHeader(QStringLiteral("KHBM"), code);
}

void TPOSxsd::setCustomerName(const QString &name)
{
    m_name->setText(name);
    m_document->setHeader(QStringLiteral("KHMC"), name);
}

void TPOSxsd::chooseStockGoods()
{
    if (XZSP_XS && m_document->isOpen() && !m_document->isApproved())
        XZSP_XS->choose(GoodsTag);
}

// An empty entry box searches everything: the quick stock chooser lists every stock row.
void TPOSxsd::emptyQuickEntry()
{
    if (!m_document->isOpen() || m_document->isApproved())
        return;
    if (xspxxs)
        xspxxs->showFor(GoodsTag, QString());
}

void TPOSxsd::showQuickChooser(const QString &text, const QVector<QSqlRecord> &)
{
    if (xspxxs)
        xspxxs->showFor(GoodsTag, text);
}
