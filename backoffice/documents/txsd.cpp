/*
 * Builds the back office sales window on SaleWindow with a SalesDocument, grid columns that
 * include gross profit, and options that set the chooser tags and checkout behaviour. On top of
 * the shared window it adds a read-only time box and a remark box in the header, a larger amount
 * due and the points buttons in the footer, and a print settings button. Rights are applied again
 * each time the window is shown. Customers are picked through the xzkh chooser under "TXSD". An
 * empty quick entry opens the goods chooser on a freshly inserted line, which is dropped again if
 * no goods arrive.
 */
#include "backoffice/documents/txsd.h"

#include "backoffice/documents/salesformlayout.h"
#include "core/datamodule.h"
#include "core/gridcolumn.h"
#include "core/ui/datagrid.h"
#include "ui/choosers/txzkh.h"
#include "ui/masterdata/tbm_tp.h"
#include "ui/settings/settingswindows.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Length limit handed to bindRemarkBox for the remark, stored as header BZ.
constexpr int RemarkLength = 100;

} // namespace

Txsd::Txsd(TDM_CS &dm, QWidget *parent)
    : SaleWindow(new SalesDocument(dm), SalesFormLayout::lineColumns(QStringLiteral("毛利")),
                 {.customerTag = QStringLiteral("TXSD"),
                  .memberTag = QStringLiteral("TXSD"),
                  .goodsTag = QStringLiteral("txsd"),
                  .paymentTag = PaymentTargets::BackOfficeTag,
                  .drawerForAdministratorOnly = true,
                  .checkoutNeedsAmountDue = true,
                  .paintNameBox = true,
                  .pointsButtonsBackOnCancel = true},
                 dm, parent)
    , m_time(new QLineEdit(this))
    , m_remark(new QPlainTextEdit(this))
    , m_printSettings(new QPushButton(QStringLiteral("打印设置"), this))
{
    setObjectName(QStringLiteral("xsd"));
    const QSize size = SalesFormLayout::fillingSize();
    resize(size);
    setMdiPlacement(size, true);

    // Header.
    m_time->setReadOnly(true);
    // The time box only displays header SJ, filled by showOwnHeader, so it takes no focus.
    m_time->setFocusPolicy(Qt::NoFocus);
    m_time->setFixedWidth(60);
    m_time->setAccessibleName(QStringLiteral("时间"));
    // Sized to two rows of the customer code box.
    m_remark->setFixedHeight(m_code->sizeHint().height() * 2);
    m_printSettings->setAutoDefault(false);
    // The remark follows the customer boxes on Tab, as laid out.
    setTabOrder(m_level, m_remark);

    QGridLayout *h = headerLayout();
    h->addWidget(new QLabel(QStringLiteral("日期："), this), 0, 2);
    auto *when = new QHBoxLayout;
    when->addWidget(m_date);
    when->addWidget(m_time);
    h->addLayout(when, 0, 3);
    h->addWidget(new QLabel(QStringLiteral("客    户："), this), 0, 4);
    QHBoxLayout *customer = customerRow();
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
                                   hintLabel(QStringLiteral("可直接输入编码、条码、简拼进行选择！也可直接输入数量！"), this));

    // Footer.
    m_amountDue->setFixedWidth(110);
    // The amount due uses a bold font six points larger than its default.
    QFont big = m_amountDue->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    m_amountDue->setFont(big);
    m_points->setFixedWidth(70);
    QHBoxLayout *f = footerLayout();
    // Each widget is inserted at the next index from 0, so the seven keep this order ahead of
    // anything already in the footer. The print settings button is appended after them.
    int at = 0;
    for (QWidget *w : std::initializer_list<QWidget *>{new QLabel(QStringLiteral("应收："), this), m_amountDue,
                                                       new QLabel(QStringLiteral("本单积分:"), this), m_points, m_double,
                                                       m_halve, m_checkout})
        f->insertWidget(at++, w);
    f->addWidget(m_printSettings);

    usePriceFormat({QStringLiteral("ZQDJ"), QStringLiteral("DJ"), QStringLiteral("JJ"), QStringLiteral("ML")});
    useGridLayout(QStringLiteral("XSD"));
    addApprovalLocked(m_points);
    watchKeys(m_remark);

    // Remark edits are stored as header BZ, capped at RemarkLength.
    bindRemarkBox(m_remark, RemarkLength, [this](const QString &t) { document().setHeader(QStringLiteral("BZ"), t); });
    // The button opens the settings whatever the menu rights say.
    connect(m_printSettings, &QPushButton::clicked, this, [this] { SettingsWindows::showSystemSettings(m_dm); });
    // A double-click on a line shows the picture of its goods.
    connect(grid(), &DataGrid::rowDoubleClicked, this, [this](int row) {
        // The picture is looked up by the SPBM goods code of the clicked line.
        TBM_TP::previewGoods(m_dm, document().lines().value(row, QStringLiteral("SPBM")).toString(), this);
    });

    finishSaleWindow();
    showRecord();
}

// Calls the base first, then applies rights on every show, so a change of rights takes effect the
// next time the window appears.
void Txsd::showEvent(QShowEvent *event)
{
    GoodsDocumentForm::showEvent(event);
    applyRights();
    SalesFormLayout::followMdiTab(this, m_activationHooked);
}

// Shows or hides the cost columns, then applies the print, number and price rights.
void Txsd::applyRights()
{
    SalesFormLayout::showCostColumns(grid(), m_dm);
    applyPrintAndNumberRights();
    applyPriceRight();
}

// Signals are blocked so that filling the remark does not write BZ back. setPlainText is skipped
// when the text is already the same, because it would reset the cursor and the undo history.
void Txsd::showOwnHeader()
{
    const QSignalBlocker block(m_remark);
    showText(m_time, document().header(QStringLiteral("SJ")).toString());
    const QString remark = document().header(QStringLiteral("BZ")).toString();
    if (m_remark->toPlainText() != remark)
        m_remark->setPlainText(remark);
}

// After the base save, the customer information is loaded again into the document.
void Txsd::saveDocument()
{
    GoodsDocumentForm::saveDocument();
    document().loadCustomerInfo();
}

// Returns false when no customer chooser exists, so the caller falls back to its own handling.
// Otherwise the KHBM header and the code box are cleared first. The code box read afterwards
// therefore holds only what the chooser put there.
bool Txsd::pickCustomer(const QString &typed, QString &picked)
{
    if (!xzkh)
        return false;
    document().setHeader(QStringLiteral("KHBM"), QString());
    m_code->clear();
    xzkh->choose(QStringLiteral("TXSD"), typed);
    picked = m_code->text(); // no pick: the code box stays empty
    return true;
}

// Unlike pickCustomer, this leaves the current customer in place while the chooser is open.
bool Txsd::openCustomerChooser()
{
    if (!xzkh)
        return false;
    xzkh->choose(QStringLiteral("TXSD"));
    return true;
}

// Works only on an open, unapproved sale. With no lines yet, inserted stays 0 and nothing is
// inserted before the chooser runs.
void Txsd::emptyQuickEntry()
{
    SalesDocument &sale = document();
    if (!sale.isOpen() || sale.isApproved())
        return;
    DocumentLines &lines = sale.lines();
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
