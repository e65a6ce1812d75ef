/*
 * Builds the front counter's sale screen on SaleWindow around a CounterSale document, and adds
 * suspend, recall and the two day queries. The constructor lays out the header and footer, wires
 * the buttons and shows the record. billComplete is the one gate that saving, suspending and
 * checkout all pass through. The day-query windows are made on first use and held in QPointers, so
 * a deleted window reads as null and is made again. They are closed once the screen's own close is
 * accepted.
 */
#include "pos/tposxsd.h"

#include "pos/counterlayout.h"

#include "core/datamodule.h"
#include "core/gridcolumn.h"
#include "core/messages.h"
#include "core/ui/callerfocus.h"
#include "core/ui/captionbuddies.h"
#include "core/ui/scannerinput.h"
#include "ui/choosers/tposxzkh.h"
#include "ui/choosers/txspxxs.h"
#include "ui/documents/gridnavigator.h"
#include "ui/printformats/tgg_dj.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

// Title of every message box this screen shows.
const QString Caption = QStringLiteral("提示");
// Passed to SaleWindow and also straight to posxzkh->choose in pickCustomer and
// openCustomerChooser, so both paths name this screen with the same tag.
const QString CustomerTag = QStringLiteral("TPOSXSD");
// Goes to SaleWindow and to xspxxs->showFor when the entry box is empty.
const QString GoodsTag = QStringLiteral("tposxsd");
const QString MemberTag = QStringLiteral("TXSDPOS");

// Cost and margin stay hidden for every user; no price format, no saved layout.
QVector<GridColumn> counterColumns()
{
    using G = GridColumn;
    // SL, JE, JJ, ML, TJFJE and MXJF are marked sum(), and the footer label sits under SPBM, to
    // the left of them.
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

} // namespace

using CounterLayout::enlargeGoodsBar;
using CounterLayout::setPixelFont;

// alwaysNewAfterApproval makes every approval start a new bill, and the payment tag is the shared
// front-counter one.
TPOSxsd::TPOSxsd(TDM_CS &dm, QWidget *parent)
    : SaleWindow(new CounterSale(dm), counterColumns(),
                 {.customerTag = CustomerTag,
                  .memberTag = MemberTag,
                  .goodsTag = GoodsTag,
                  .paymentTag = PaymentTargets::FrontCounterTag,
                  .alwaysNewAfterApproval = true},
                 dm, parent)
    , m_newBillTimer(new QTimer(this))
    , m_daySales(new QPushButton(QStringLiteral("本日销售单查询"), this))
    , m_dayLines(new QPushButton(QStringLiteral("本日销售明细查询"), this))
    , m_remark(new QPlainTextEdit(this))
    , m_suspend(new QPushButton(QStringLiteral("挂    单   [&G]"), this))
    , m_recall(new QPushButton(QStringLiteral("提    单   [&T]"), this))
{
    setObjectName(QStringLiteral("POSxsd"));
    // Qt::Window makes the screen top-level even though it has a parent, and WA_DeleteOnClose
    // deletes it once a close is accepted.
    setWindowFlags(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("前台销售"));
    move(0, 0);

    // Single-shot with a 1 ms interval, so newDocument runs once from the event loop, after the
    // code that started the timer has returned. It goes through this class's newDocument, so an
    // unsaved bill still asks first.
    m_newBillTimer->setSingleShot(true);
    m_newBillTimer->setInterval(1);
    connect(m_newBillTimer, &QTimer::timeout, this, [this] { newDocument(); });

    // Header.
    numberBox()->setMaxLength(16);
    m_remark->hide();
    // With autoDefault off, none of these buttons becomes the default button that Enter presses.
    for (QPushButton *b : {m_daySales, m_dayLines, m_suspend, m_recall})
        b->setAutoDefault(false);
    // The day's queries follow the customer boxes on Tab, as laid out.
    setTabOrder(m_level, m_daySales);
    setTabOrder(m_daySales, m_dayLines);
    setTabOrder(m_dayLines, m_remark);

    // Row 0, columns 2 to 7, hold date, handler and maker. Row 1 holds the customer label and a
    // customer row spanning columns 1 to 7.
    QGridLayout *h = headerLayout();
    h->addWidget(new QLabel(QStringLiteral("日期："), this), 0, 2);
    h->addWidget(m_date, 0, 3);
    h->addWidget(new QLabel(QStringLiteral("经办人："), this), 0, 4);
    h->addWidget(useHandlerBox(), 0, 5);
    h->addWidget(new QLabel(QStringLiteral("制单人："), this), 0, 6);
    h->addWidget(m_maker, 0, 7);
    h->addWidget(new QLabel(QStringLiteral("客    户："), this), 1, 0);
    // A 20 px gap, then the two query buttons, so they sit at the end of the customer line.
    QHBoxLayout *customer = customerRow();
    customer->addSpacing(20);
    customer->addWidget(m_daySales);
    customer->addWidget(m_dayLines);
    h->addLayout(customer, 1, 1, 1, 7);
    // Extra width goes to column 7, at the right edge.
    h->setColumnStretch(7, 1);

    // Goods panel in the large font.
    enlargeGoodsBar(*this, hintLabel(QStringLiteral("可直接输入编码、条码、简拼进行选择！也可输数量"), this));

    // Footer.
    m_amountDue->setFixedWidth(200);
    setPixelFont(m_amountDue, 35, true);
    m_points->setFixedWidth(80);
    setPixelFont(m_checkout, 22, true);
    m_checkout->setMinimumHeight(48);
    // No cancel-approval on this screen.
    cancelApprovalButton()->hide();
    // insertWidget at 0, 1, 2 and so on puts these nine widgets, in this order, ahead of whatever
    // the footer already holds.
    QHBoxLayout *f = footerLayout();
    int at = 0;
    for (QWidget *w : std::initializer_list<QWidget *>{new QLabel(QStringLiteral("应收："), this), m_amountDue,
                                                       new QLabel(QStringLiteral("本单积分:"), this), m_points, m_double,
                                                       m_halve, m_checkout, m_suspend, m_recall})
        f->insertWidget(at++, w);

    addApprovalLocked(m_addCustomer);
    connect(m_suspend, &QPushButton::clicked, this, &TPOSxsd::suspendBill);
    connect(m_recall, &QPushButton::clicked, this, &TPOSxsd::recallBill);
    connect(m_daySales, &QPushButton::clicked, this, &TPOSxsd::showDaySales);
    connect(m_dayLines, &QPushButton::clicked, this, &TPOSxsd::showDayLines);

    // Only Prior and Next are hidden. The navigator's other buttons stay as finishSaleWindow left
    // them.
    GridNavigator *nav = finishSaleWindow();
    for (GridNavigator::Button b : {GridNavigator::Prior, GridNavigator::Next})
        nav->button(b)->hide();
    applyPrintAndNumberRights();
    CaptionBuddies::attach(this);
    // The shared dialogs belong to the launcher: closing one must not leave the keyboard there.
    CallerFocus::keep(this, quickEntryBox());
    // Scans go to the entry box wherever the keyboard is, and wait while a dialog is up.
    ScannerInput::addScreen(this, [this](const QString &code) { return takeScannedCode(code); });
    // Runs after every widget is placed and connected, so the first display covers the whole
    // screen.
    showRecord();
}

// The timer and suspendBill both come through here. When mayStartNewOverUnsaved returns false, the
// current bill stays on screen.
void TPOSxsd::newDocument()
{
    if (mayStartNewOverUnsaved())
        SaleWindow::newDocument();
}

// QTimer::start on a running timer restarts it, so two quick calls still give a single
// newDocument.
void TPOSxsd::startNewBillTimer()
{
    m_newBillTimer->start();
}

void TPOSxsd::showEvent(QShowEvent *event)
{
    GoodsDocumentForm::showEvent(event);
    // Runs on every show, not only the first.
    applyPriceRight();
}

// The customer and at least one line, or a message and nothing else.
bool TPOSxsd::billComplete()
{
    // A closed document fails with no message. Otherwise each check shows its own message and
    // stops, so at most one message appears. For example, a code without a name fails on the
    // customer check before the lines are looked at.
    CounterSale &sale = document();
    if (!sale.isOpen())
        return false;
    if (sale.header(QStringLiteral("KHMC")).toString().isEmpty() || sale.header(QStringLiteral("KHBM")).toString().isEmpty()) {
        Messages::information(QStringLiteral("请输入客户编码和姓名!"), Caption);
        return false;
    }
    if (sale.lines().isEmpty()) {
        Messages::information(QStringLiteral("请先选择商品！"), Caption);
        return false;
    }
    return true;
}

bool TPOSxsd::readyForCheckout()
{
    // Checkout uses the same gate as save and suspend.
    return billComplete();
}

void TPOSxsd::saveDocument()
{
    // An incomplete bill is not saved, and the keyboard goes back to the box that was refused.
    if (!billComplete()) {
        focusRefusedBox();
        return;
    }
    // showRecord runs whether or not the save worked, so a failed save still shows the document as
    // it now is. On success, loadCustomerInfo runs after the message.
    const bool saved = document().save();
    if (saved) {
        Messages::information(QStringLiteral("保存成功！"), Caption);
        document().loadCustomerInfo();
    }
    showRecord();
    if (!saved)
        focusRefusedBox();
}

void TPOSxsd::suspendBill()
{
    // save() is reached only when billComplete passes. The bill is saved but not approved.
    if (!billComplete() || !document().save()) {
        showRecord();
        focusRefusedBox();
        return;
    }
    Messages::plain(QStringLiteral("挂单成功！"), Caption);
    // Uses this class's newDocument, with its check for unsaved lines.
    newDocument();
}

void TPOSxsd::recallBill()
{
    // Recall shares its window with showDaySales and makes it on first use. showRecall switches
    // that window to its recall mode.
    if (!m_daySalesWindow)
        m_daySalesWindow = PosDayQuery::daySales(m_dm, this);
    m_daySalesWindow->showRecall();
}

// A window already open only comes forward, in the mode it is in.
void TPOSxsd::showDaySales()
{
    // The QPointer is null again once the window is deleted, so a new one is made then.
    if (!m_daySalesWindow)
        m_daySalesWindow = PosDayQuery::daySales(m_dm, this);
    // show, raise and activateWindow bring the window to the front and give it the keyboard.
    m_daySalesWindow->show();
    m_daySalesWindow->raise();
    m_daySalesWindow->activateWindow();
}

void TPOSxsd::showDayLines()
{
    if (!m_dayLinesWindow)
        m_dayLinesWindow = PosDayQuery::dayLines(m_dm, this);
    m_dayLinesWindow->show();
    m_dayLinesWindow->raise();
    m_dayLinesWindow->activateWindow();
}

void TPOSxsd::closeEvent(QCloseEvent *event)
{
    SaleWindow::closeEvent(event);
    // When the base ignores the close, the screen stays open and so do the query windows.
    if (!event->isAccepted())
        return;
    // Either pointer may be null, because that window was never opened or has been deleted.
    for (PosDayQuery *w : {m_daySalesWindow.data(), m_dayLinesWindow.data()})
        if (w)
            w->close();
}

void TPOSxsd::designDocument()
{
    // Set before the base call, so the value is in place while that call runs.
    TGG_DJ::PrintFormatCaller = QStringLiteral("Q");
    GoodsDocumentForm::designDocument();
}

bool TPOSxsd::pickCustomer(const QString &typed, QString &picked)
{
    // False only when there is no customer chooser, leaving the case to the caller. True means the
    // chooser ran, even if nothing was picked.
    if (!posxzkh)
        return false;
    // The typed text stays in the code box while the chooser searches it.
    document().setHeader(QStringLiteral("KHBM"), QString());
    posxzkh->choose(CustomerTag, typed);
    picked = document().header(QStringLiteral("KHBM")).toString();
    // When nothing was picked, the code box is emptied so no half-typed code stays behind, and
    // picked returns empty.
    if (picked.isEmpty() && !m_code->text().isEmpty())
        m_code->setText(QString());
    return true;
}

bool TPOSxsd::openCustomerChooser()
{
    // Same rule as pickCustomer: false only without a chooser.
    if (!posxzkh)
        return false;
    posxzkh->choose(CustomerTag);
    return true;
}

// An empty entry box searches everything: the quick stock chooser lists every stock row.
void TPOSxsd::emptyQuickEntry()
{
    // Nothing is offered on a closed or approved bill, or when the stock chooser does not exist.
    if (!document().isOpen() || document().isApproved())
        return;
    if (xspxxs)
        xspxxs->showFor(GoodsTag, QString());
}
