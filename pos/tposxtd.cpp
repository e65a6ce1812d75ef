#include "pos/tposxtd.h"

#include "pos/counterlayout.h"

#include "core/datamodule.h"
#include "core/gridcolumn.h"
#include "core/ui/callerfocus.h"
#include "core/ui/captionbuddies.h"
#include "core/ui/scannerinput.h"
#include "core/ui/datagrid.h"
#include "ui/choosers/tposxzkh.h"
#include "ui/printformats/tgg_dj.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

namespace {

// Cost and margin stay hidden for every user; no price format. In the large font, narrow enough
// that 金额 shows without scrolling on a 1024×768 display.
QVector<GridColumn> counterColumns()
{
    using G = GridColumn;
    return {G::text(QStringLiteral("ID"), QStringLiteral("ID")).hidden(),
            G::text(QStringLiteral("SPBM"), QStringLiteral("商品编码"), 110).footerLabel(QStringLiteral("合 计：")).ellipsis(),
            G::text(QStringLiteral("SPMC"), QStringLiteral("商品名称"), 200).readOnlyColumn(),
            G::text(QStringLiteral("TXM"), QStringLiteral("条形码")).hidden(),
            G::text(QStringLiteral("XH"), QStringLiteral("型号")).hidden(),
            G::text(QStringLiteral("DW"), QStringLiteral("单位"), 60).readOnlyColumn(),
            G::text(QStringLiteral("SCCJ"), QStringLiteral("其他属性")).hidden(),
            G::text(QStringLiteral("YXQZ"), QStringLiteral("有效期至")).hidden(),
            G::text(QStringLiteral("ZQDJ"), QStringLiteral("原价"), 90),
            G::text(QStringLiteral("SL"), QStringLiteral("数量"), 90).sum(),
            G::text(QStringLiteral("ZK"), QStringLiteral("折扣率（%）"), 150),
            G::text(QStringLiteral("DJ"), QStringLiteral("单价"), 90),
            G::text(QStringLiteral("JE"), QStringLiteral("金额"), 120).sum(),
            G::text(QStringLiteral("JJ"), QStringLiteral("进价")).hidden().sum(),
            G::text(QStringLiteral("ML"), QStringLiteral("扣出毛利")).hidden().readOnlyColumn().sum(),
            G::text(QStringLiteral("BZ"), QStringLiteral("备注"), 160),
            G::text(QStringLiteral("TJFJE"), QStringLiteral("积分金额")).hidden().sum(),
            G::text(QStringLiteral("MXJF"), QStringLiteral("单品积分"), 140).sum()};
}

} // namespace

using CounterLayout::enlargeGoodsBar;
using CounterLayout::setPixelFont;

Tposxtd::Tposxtd(TDM_CS &dm, QWidget *parent)
    : ReturnWindow(new SalesReturn(dm, SalesReturnPolicy::frontCounter()), counterColumns(),
                   {.customerTag = QStringLiteral("TPOSXTD"),
                    .goodsTag = QStringLiteral("tposxtd"),
                    .newAfterApprovalSetting = true},
                   dm, parent)
{
    setObjectName(QStringLiteral("posxtd"));
    setWindowFlags(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("销售退货单"));
    move(0, 0);

    QGridLayout *h = headerLayout();
    h->addWidget(new QLabel(QStringLiteral("日期："), this), 0, 2);
    h->addWidget(m_date, 0, 3);
    h->addWidget(new QLabel(QStringLiteral("经办人："), this), 0, 4);
    h->addWidget(useHandlerBox(), 0, 5);
    h->addWidget(new QLabel(QStringLiteral("制单人："), this), 0, 6);
    h->addWidget(m_maker, 0, 7, Qt::AlignLeft);
    h->addWidget(new QLabel(QStringLiteral("客    户："), this), 1, 0);
    h->addLayout(customerRow(), 1, 1, 1, 5);
    h->addWidget(new QLabel(QStringLiteral("备注："), this), 1, 6, Qt::AlignTop);
    h->addWidget(m_remark, 1, 7);
    h->setColumnStretch(7, 1);

    // Goods panel and grid in the large font, the grid white on dark.
    enlargeGoodsBar(*this, hintLabel(QStringLiteral("可直接输入编码、条码、简拼进行选择！也可输入数量！"), this));
    setPixelFont(grid(), 24, true);
    for (QTableView *view : {grid()->view(), grid()->frozenView()}) {
        if (view)
            view->verticalHeader()->setDefaultSectionSize(QFontMetrics(grid()->font()).height() + 8);
    }
    grid()->setStyleSheet(QStringLiteral("QTableView, QHeaderView::section { background: #202830; color: white; }"));

    addFooterBoxes();
    setPixelFont(m_amountDue, 24, true);
    // No cancellation on this screen: the back office takes an approval back.
    cancelApprovalButton()->hide();

    finishReturnWindow({QStringLiteral("新  增：F1"), QStringLiteral("选择客户：F2"), QStringLiteral("快捷选择：F3"),
                        QStringLiteral("弹出钱箱：F6"), QStringLiteral("结  账：/或F5")});
    // F3 only: Home, End, F5, "/" and Delete do nothing of their own here.
    addFormKey({QKeySequence(Qt::Key_F3)}, [this] { quickEntryBox()->setFocus(); },
               [this] { return quickEntryBox()->isEnabled(); });
    // The screen's keys wait while a grid cell is edited: there they belong to the cell.
    connect(qApp, &QApplication::focusChanged, &m_focusWatch, [this](QWidget *, QWidget *now) {
        if (isCellEditor(now))
            now->installEventFilter(this);
    });
    CaptionBuddies::attach(this);
    // The shared dialogs belong to the launcher: closing one must not leave the keyboard there.
    CallerFocus::keep(this, quickEntryBox());
    // Scans go to the entry box wherever the keyboard is, and wait while a dialog is up.
    ScannerInput::addScreen(this, [this](const QString &code) { return takeScannedCode(code); });
    showRecord();
}

bool Tposxtd::isCellEditor(const QObject *object) const
{
    const auto *w = qobject_cast<const QWidget *>(object);
    return w && grid()->isAncestorOf(w) && w != grid()->view() && w != grid()->frozenView()
        && !qobject_cast<const QAbstractItemView *>(w);
}

bool Tposxtd::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && isCellEditor(watched)) {
        event->accept();
        return true;
    }
    return ReturnWindow::eventFilter(watched, event);
}

void Tposxtd::showEvent(QShowEvent *event)
{
    ReturnWindow::showEvent(event);
    applyPriceRight();
}

void Tposxtd::afterApprovalSteps(bool approved)
{
    ReturnWindow::afterApprovalSteps(approved);
    // The keyboard goes to the goods of the next return, or, while the approved one stays, to its
    // lines, where typing changes nothing (never the date box the disabled button handed it to).
    if (quickEntryBox()->isEnabled())
        quickEntryBox()->setFocus(Qt::OtherFocusReason);
    else
        grid()->view()->setFocus(Qt::OtherFocusReason);
}

void Tposxtd::newDocument()
{
    if (mayStartNewOverUnsaved())
        ReturnWindow::newDocument();
}

void Tposxtd::designDocument()
{
    TGG_DJ::PrintFormatCaller = QStringLiteral("Q");
    ReturnWindow::designDocument();
}

bool Tposxtd::showCustomerChooser(const QString &typed)
{
    if (!posxzkh)
        return false;
    posxzkh->choose(QStringLiteral("TPOSXTD"), typed);
    return true;
}
