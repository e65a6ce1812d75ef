#include "backoffice/documents/txsd.h"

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
#include "core/ui/mditabs.h"
#include "core/ui/menuwindows.h"
#include "ui/choosers/txspxxs.h"
#include "ui/documents/salewindowsteps.h"
#include "ui/choosers/txzkh.h"
#include "ui/choosers/txzsp_xs.h"
#include "ui/masterdata/tbm_tp.h"
#include "ui/members/ttjkh.h"
#include "ui/payment/txsdjz.h"
#include "ui/settings/settingswindows.h"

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
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString Caption = QStringLiteral("提示");
constexpr int RemarkLength = 100;
const QStringList PriceColumns{QStringLiteral("ZQDJ"), QStringLiteral("ZK"), QStringLiteral("DJ"), QStringLiteral("JE")};

QVector<GridColumn> salesColumns()
{
    using G = GridColumn;
    return {G::text(QStringLiteral("ID"), QStringLiteral("ID")).hidden(),
            G::text(QStringLiteral("SPBM"), QStringLiteral("商品编码"), 90).footerLabel(QStringLiteral("合 计：")).ellipsis(),
            G::text(QStringLiteral("SPMC"), QStringLiteral("商品名称"), 140).readOnlyColumn(),
            G::text(QStringLiteral("TXM"), QStringLiteral("条形码"), 100).readOnlyColumn(),
            G::text(QStringLiteral("XH"), QStringLiteral("型号")).readOnlyColumn(),
            G::text(QStringLiteral("DW"), QStringLiteral("单位"), 50).readOnlyColumn(),
            G::text(QStringLiteral("SCCJ"), QStringLiteral("其他属性")).readOnlyColumn(),
            G::text(QStringLiteral("YXQZ"), QStringLiteral("有效期至"), 90),
            G::text(QStringLiteral("ZQDJ"), QStringLiteral("原价"), 70),
            G::text(QStringLiteral("SL"), QStringLiteral("数量"), 60).sum(),
            G::text(QStringLiteral("ZK"), QStringLiteral("折扣率（%）"), 80),
            G::text(QStringLiteral("DJ"), QStringLiteral("单价"), 70),
            G::text(QStringLiteral("JE"), QStringLiteral("金额"), 80).format(QStringLiteral("#0.00")).sum(),
            G::text(QStringLiteral("JJ"), QStringLiteral("进价"), 70).readOnlyColumn().sum(),
            G::text(QStringLiteral("ML"), QStringLiteral("毛利"), 70).readOnlyColumn().sum(),
            G::text(QStringLiteral("BZ"), QStringLiteral("备注"), 100),
            G::text(QStringLiteral("TJFJE"), QStringLiteral("积分金额")).hidden().sum(),
            G::text(QStringLiteral("MXJF"), QStringLiteral("单品积分"), 70).sum()};
}

QString fixed2(const QVariant &value)
{
    return Decimal::toFixed(Database::toNumber(value), 2);
}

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

Txsd::Txsd(TDM_CS &dm, QWidget *parent)
    : GoodsDocumentForm(new SalesDocument(dm), salesColumns(), parent)
    , m_dm(dm)
    , m_document(static_cast<SalesDocument *>(&record()))
    , m_date(new QDateEdit(this))
    , m_time(new QLineEdit(this))
    , m_code(new QLineEdit(this))
    , m_customerButton(new QPushButton(QStringLiteral("..."), this))
    , m_name(new QLineEdit(this))
    , m_level(new QComboBox(this))
    , m_addCustomer(new QPushButton(QStringLiteral("添加新客户"), this))
    , m_maker(new QLineEdit(this))
    , m_remark(new QPlainTextEdit(this))
    , m_balance(new QLineEdit(this))
    , m_debt(new QLineEdit(this))
    , m_amountDue(new QLineEdit(this))
    , m_points(new QLineEdit(this))
    , m_double(new QPushButton(QStringLiteral("双倍积分"), this))
    , m_halve(new QPushButton(QStringLiteral("取消双倍"), this))
    , m_checkout(new QPushButton(QStringLiteral("结　账 (/或F5)"), this))
    , m_printSettings(new QPushButton(QStringLiteral("打印设置"), this))
{
    setObjectName(QStringLiteral("xsd"));
    // The main window's client area, less the frame's border.
    const QSize area = MdiTabsInstance ? QSize(MdiTabsInstance->clientWidth(), MdiTabsInstance->clientHeight())
                                       : QSize();
    const QSize size = area.width() > 300 && area.height() > 200 ? area - QSize(6, 4) : QSize(1000, 620);
    resize(size);
    setMdiPlacement(size, true);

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

    // Header.
    if (auto *label = qobject_cast<QLabel *>(headerLayout()->itemAtPosition(0, 0)->widget()))
        label->setText(QStringLiteral("单    号："));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_time->setReadOnly(true);
    m_time->setFocusPolicy(Qt::NoFocus);
    m_time->setFixedWidth(60);
    numberBox()->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000000000000")) + 16);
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
    m_remark->setFixedHeight(m_code->sizeHint().height() * 2);
    m_remark->setTabChangesFocus(true);
    for (QPushButton *b : {m_customerButton, m_addCustomer, m_double, m_halve, m_checkout, m_printSettings})
        b->setAutoDefault(false);
    // Clicking them leaves the code box where it is: its lookup must not run under their dialogs.
    m_customerButton->setFocusPolicy(Qt::NoFocus);
    m_addCustomer->setFocusPolicy(Qt::NoFocus);

    QGridLayout *h = headerLayout();
    h->addWidget(new QLabel(QStringLiteral("日期："), this), 0, 2);
    auto *when = new QHBoxLayout;
    when->addWidget(m_date);
    when->addWidget(m_time);
    h->addLayout(when, 0, 3);
    h->addWidget(new QLabel(QStringLiteral("客    户："), this), 0, 4);
    auto *customer = new QHBoxLayout;
    customer->setSpacing(2);
    customer->addWidget(m_code);
    customer->addWidget(m_customerButton);
    customer->addWidget(m_name, 1);
    customer->addWidget(m_level);
    customer->addWidget(m_addCustomer);
    h->addLayout(customer, 0, 5);
    h->addWidget(new QLabel(QStringLiteral("制单人："), this), 1, 0);
    h->addWidget(m_maker, 1, 1);
    h->addWidget(new QLabel(QStringLiteral("经办人："), this), 1, 2);
    h->addWidget(useHandlerBox(), 1, 3);
    h->addWidget(new QLabel(QStringLiteral("备注："), this), 1, 4, Qt::AlignTop);
    h->addWidget(m_remark, 1, 5);
    h->setColumnStretch(5, 1);

    // Goods panel.
    goodsBarLayout()->insertWidget(goodsBarLayout()->indexOf(chooseGoodsButton()) + 1,
                                   hint(QStringLiteral("可直接输入编码、条码、简拼进行选择！也可直接输入数量！"), this));

    // Footer.
    m_amountDue->setReadOnly(true);
    m_amountDue->setFocusPolicy(Qt::NoFocus);
    m_amountDue->setAlignment(Qt::AlignRight);
    m_amountDue->setFixedWidth(110);
    QFont big = m_amountDue->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    m_amountDue->setFont(big);
    m_points->setFixedWidth(70);
    m_points->setValidator(new QDoubleValidator(0, 1e9, 6, m_points));
    m_double->setEnabled(false);
    m_halve->setEnabled(false);
    m_checkout->setEnabled(false);
    m_addCustomer->setEnabled(false);
    approveButton()->hide(); // a sale is approved by the payment dialog only
    QHBoxLayout *f = footerLayout();
    int at = 0;
    for (QWidget *w : std::initializer_list<QWidget *>{new QLabel(QStringLiteral("应收："), this), m_amountDue,
                                                       new QLabel(QStringLiteral("本单积分:"), this), m_points, m_double,
                                                       m_halve, m_checkout})
        f->insertWidget(at++, w);
    f->addWidget(m_printSettings);
    auto *keys = new QHBoxLayout;
    for (const char *text : {"选择客户：F2", "快捷选择：F3或Home", "弹出钱箱：F6", "结  账：/或F5", "新  增：F1",
                             "删除行：Delete", "商品明细：End"})
        keys->addWidget(hint(QString::fromUtf8(text), this));
    keys->addStretch();
    static_cast<QVBoxLayout *>(layout())->addLayout(keys);

    // The shared pieces and the window's own keys.
    useGridNavigator(NavigatorLock::Whole);
    useDeleteLineKey();
    useNewKey();
    usePartnerChooserKey(m_customerButton);
    useQuickEntryKeys();
    useGridKey();
    addFormKey({QKeySequence(Qt::Key_F5)}, [this] { checkout(); }, [this] { return m_checkout->isEnabled(); });
    addFormKey({QKeySequence(Qt::Key_F6)}, [this] { openDrawer(); });
    useEntryFocusAfterNew();
    usePriceFormat({QStringLiteral("ZQDJ"), QStringLiteral("DJ"), QStringLiteral("JJ"), QStringLiteral("ML")});
    useGridLayout(QStringLiteral("XSD"));
    addApprovalLocked(m_code);
    addApprovalLocked(m_customerButton);
    addApprovalLocked(m_points);
    for (QWidget *w : std::initializer_list<QWidget *>{m_date, m_code, m_name, m_level, m_remark, m_points, m_customerButton})
        watchKeys(w);

    // Boxes into the document.
    connect(m_date, &QDateEdit::dateChanged, this, [this](QDate d) { m_document->setHeader(QStringLiteral("RQ"), d); });
    connect(m_code, &QLineEdit::textEdited, this,
            [this](const QString &t) { m_document->setHeader(QStringLiteral("KHBM"), t); });
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString &t) { m_document->setHeader(QStringLiteral("KHMC"), t); });
    connect(m_level, &QComboBox::activated, this, [this](int level) { m_document->setPriceLevel(level); });
    connect(m_remark, &QPlainTextEdit::textChanged, this, [this] {
        QString t = m_remark->toPlainText();
        if (t.size() > RemarkLength) {
            t.truncate(RemarkLength);
            const QSignalBlocker block(m_remark);
            m_remark->setPlainText(t);
            m_remark->moveCursor(QTextCursor::End);
        }
        m_document->setHeader(QStringLiteral("BZ"), t);
    });
    connect(m_points, &QLineEdit::textEdited, this, [this](const QString &t) {
        bool ok = false;
        const double v = t.trimmed().toDouble(&ok);
        m_document->setHeader(QStringLiteral("JF"), ok ? QVariant(Decimal::quantize(v)) : QVariant());
    });
    connect(m_points, &QLineEdit::textChanged, this, [this](const QString &t) {
        // Once on, the points buttons stay on.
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
    connect(m_customerButton, &QPushButton::clicked, this, &Txsd::chooseCustomer);
    connect(m_addCustomer, &QPushButton::clicked, this, &Txsd::addCustomer);
    connect(m_checkout, &QPushButton::clicked, this, [this] { checkout(); });
    // The button opens the settings whatever the menu rights say.
    connect(m_printSettings, &QPushButton::clicked, this, [this] { SettingsWindows::showSystemSettings(m_dm); });
    connect(grid(), &DataGrid::ellipsisClicked, this, [this](int row, const QString &) {
        setCurrentLine(row);
        chooseStockGoods();
    });
    // A double-click on a line shows the picture of its goods.
    connect(grid(), &DataGrid::rowDoubleClicked, this, [this](int row) {
        TBM_TP::previewGoods(m_dm, m_document->lines().value(row, QStringLiteral("SPBM")).toString(), this);
    });
    connect(m_document, &SalesDocument::customerInfoChanged, this, &Txsd::showCustomerInfo);
    connect(m_document, &SalesDocument::priceLevelChanged, this, [this](int level) {
        const QSignalBlocker block(m_level);
        m_level->setCurrentIndex(level);
    });
    connect(m_document, &DocumentRecord::headerChanged, this, [this](const QString &field) {
        if (field == QLatin1String("KHBM") || field == QLatin1String("KHMC"))
            showNameBoxState();
    });

    m_customerTag = ChooserTargets::customers().add(QStringLiteral("TXSD"), this);
    m_memberTag = ChooserTargets::addedMembers().add(QStringLiteral("TXSD"), this);
    m_goodsTag = ChooserTargets::goodsLines().add(QStringLiteral("txsd"), this);
    m_paymentTag = PaymentTargets::callers().add(PaymentTargets::BackOfficeTag, this);

    // "/" is the checkout key wherever the focus is, also in grid cells; it is never typed.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && isAncestorOf(now))
            now->installEventFilter(this);
    });
    showRecord();
}

bool Txsd::eventFilter(QObject *watched, QEvent *event)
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

void Txsd::showEvent(QShowEvent *event)
{
    GoodsDocumentForm::showEvent(event);
    applyRights();
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (sub && !m_activationHooked) {
        m_activationHooked = true;
        connect(sub, &QMdiSubWindow::aboutToActivate, this, [this] {
            if (MdiTabsInstance)
                MdiTabsInstance->ActivateMdiTab(this);
        });
    }
}

void Txsd::applyRights()
{
    const QString rights = m_dm.CurrentUserRights;
    const bool costs = Rights::textGrants(rights, Rights::CostView);
    for (const char *field : {"JJ", "ML"})
        grid()->setColumnVisible(grid()->columnIndex(QLatin1String(field)), costs);
    if (QAction *print = action(QStringLiteral("打印[&P]")))
        print->setEnabled(Rights::textGrants(rights, Rights::Reprint));
    numberBox()->setReadOnly(!Rights::textGrants(rights, Rights::ChangeBillNo));
    // The price right is read from the employee row now.
    const bool prices = Rights::granted(m_dm, Rights::ChangePrice, Rights::Copy::Now);
    for (const QString &field : PriceColumns)
        grid()->setColumnReadOnly(grid()->columnIndex(field), !prices, !prices);
}

void Txsd::showHeader()
{
    const SalesDocument &d = *m_document;
    {
        const QSignalBlocker b1(m_date), b2(m_remark), b3(m_level);
        const QDate day = Database::toDate(d.header(QStringLiteral("RQ")));
        m_date->setDate(day.isValid() ? day : Clock::today());
        showText(m_time, d.header(QStringLiteral("SJ")).toString());
        showText(m_code, d.header(QStringLiteral("KHBM")).toString());
        showText(m_name, d.header(QStringLiteral("KHMC")).toString());
        m_level->setCurrentIndex(d.priceLevel());
        showText(m_maker, d.header(QStringLiteral("ZDR")).toString());
        const QString remark = d.header(QStringLiteral("BZ")).toString();
        if (m_remark->toPlainText() != remark)
            m_remark->setPlainText(remark);
    }
    showText(m_amountDue, d.lines().isEmpty() ? QString() : fixed2(d.header(QStringLiteral("ZJE"))));
    const QVariant points = d.header(QStringLiteral("JF"));
    showText(m_points, points.isNull() || points.toString().isEmpty() ? QString() : Decimal::toText(Database::toNumber(points)));
    m_checkout->setEnabled(checkoutAvailable());
    showCustomerInfo();
    showNameBoxState();
}

void Txsd::showCustomerInfo()
{
    showText(m_balance, Decimal::toFixed(m_document->customerBalance(), 2));
    showText(m_debt, Decimal::toFixed(m_document->customerDebt(), 2));
}

// The walk-in buyer's name is typed freely; any other customer's name comes from the lookup.
void Txsd::showNameBoxState()
{
    const bool walkIn = m_document->header(QStringLiteral("KHBM")).toString() == Schema::WalkInCustomerCode;
    const bool open = walkIn && m_document->isOpen() && !m_document->isApproved();
    m_name->setEnabled(open);
    m_name->setReadOnly(!open);
    QPalette p = m_name->palette();
    p.setColor(QPalette::Base, open ? palette().color(QPalette::HighlightedText) : palette().color(QPalette::Button));
    m_name->setPalette(p);
}

bool Txsd::checkoutAvailable() const
{
    return m_document->isOpen() && !m_document->isApproved() && !m_amountDue->text().isEmpty();
}

void Txsd::showApprovalState(bool approved)
{
    GoodsDocumentForm::showApprovalState(approved);
    m_checkout->setEnabled(checkoutAvailable());
    m_addCustomer->setEnabled(m_document->isOpen() && !approved);
    if (approved) {
        m_double->setEnabled(false);
        m_halve->setEnabled(false);
    } else {
        const QString points = m_points->text();
        m_double->setEnabled(!points.isEmpty() && points != QLatin1String("0"));
        m_halve->setEnabled(m_double->isEnabled());
    }
    showNameBoxState();
}

void Txsd::newDocument()
{
    GoodsDocumentForm::newDocument();
    if (m_document->isOpen() && m_document->isNewNumber() && Settings::isOn(Settings::FocusCustomerOnNew))
        m_code->setFocus();
}

void Txsd::saveDocument()
{
    GoodsDocumentForm::saveDocument();
    m_document->loadCustomerInfo();
}

void Txsd::printDocument()
{
    SaleWindowSteps::print(*this, *m_document, Caption, [this] { printRecord(false); });
}

bool Txsd::printReceipt()
{
    return SaleWindowSteps::printReceipt(*this, *m_document, Caption);
}

// After an approval and after a cancellation alike.
void Txsd::afterApprovalSteps(bool)
{
    SaleWindowSteps::afterApproval(
        m_dm, [this] { printDocument(); }, [this] { newDocument(); }, false);
}

bool Txsd::checkout()
{
    if (!checkoutAvailable() || !m_document->save())
        return false;
    m_document->loadCustomerInfo();
    showRecord();
    if (!XSDJZ)
        TXSDJZ::create(m_dm, this);
    XSDJZ->payFor(PaymentTargets::BackOfficeTag, m_amountDue->text());
    return true;
}

QString Txsd::paymentDocumentNumber() const
{
    return m_document->isOpen() ? m_document->number() : QString();
}

bool Txsd::paymentDocumentApproved() const
{
    return m_document->isApproved();
}

double Txsd::paymentDocumentTotal() const
{
    return Database::toNumber(m_document->header(QStringLiteral("ZJE")));
}

double Txsd::paymentCustomerBalance() const
{
    return Database::toNumber(m_balance->text());
}

void Txsd::writePayment(const PaymentFigures &payment)
{
    SalePayment::writeInto(*m_document, payment);
}

void Txsd::approvePayment()
{
    approveButton()->click();
}

void Txsd::openDrawer()
{
    if (m_dm.CurrentUserCode != Schema::AdministratorCode) {
        Messages::information(QStringLiteral("本功能仅管理员可用！"), Caption);
        return;
    }
    m_dm.loadDrawerSettings();
    m_dm.OpenCashDrawer();
}

void Txsd::lookupCustomer(bool exact)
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
        if (!xzkh)
            return;
        m_document->setHeader(QStringLiteral("KHBM"), QString());
        m_code->clear();
        xzkh->choose(QStringLiteral("TXSD"), code);
        const QString picked = m_code->text();
        if (picked.isEmpty())
            return; // no pick: the code box stays empty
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

void Txsd::chooseCustomer()
{
    if (!xzkh)
        return;
    xzkh->choose(QStringLiteral("TXSD"));
    lookupCustomer(true);
}

void Txsd::addCustomer()
{
    if (TJKH && m_document->isOpen() && !m_document->isApproved())
        TJKH->addFor(QStringLiteral("TXSD"));
}

void Txsd::takeNewMember(const QString &code)
{
    m_code->setText(code);
    m_document->setHeader(QStringLiteral("KHBM"), code);
    lookupCustomer(true);
}

void Txsd::setCustomerCode(const QString &code)
{
    m_code->setText(code);
    m_document->setHeader(QStringLiteral("KHBM"), code);
}

void Txsd::setCustomerName(const QString &name)
{
    m_name->setText(name);
    m_document->setHeader(QStringLiteral("KHMC"), name);
}

void Txsd::chooseStockGoods()
{
    if (XZSP_XS && m_document->isOpen() && !m_document->isApproved())
        XZSP_XS->choose(QStringLiteral("txsd"));
}

void Txsd::emptyQuickEntry()
{
    if (!m_document->isOpen() || m_document->isApproved())
        return;
    DocumentLines &lines = m_document->lines();
    DocumentLines::LineId inserted = 0;
    if (!lines.isEmpty()) {
        insertLineAtCurrent();
        inserted = lines.lineId(currentLine());
    }
    chooseStockGoods();
    // A line opened for a pick that did not come stays out of the document.
    const int row = lines.rowOf(inserted);
    if (inserted && row >= 0 && lines.value(row, QStringLiteral("SPBM")).toString().isEmpty())
        lines.removeLine(row);
}

void Txsd::showQuickChooser(const QString &text, const QVector<QSqlRecord> &)
{
    if (xspxxs)
        xspxxs->showFor(QStringLiteral("txsd"), text);
}
