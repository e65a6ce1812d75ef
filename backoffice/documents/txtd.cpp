/*
 * Builds the back office sales return window on ReturnWindow with a SalesReturn under the back
 * office policy, whose price decimals come from the data module. It lays out the header and adds a
 * copy panel just above the goods bar: a sale number box plus a button that loads that sale's
 * lines into the return. F5 approves while the approve button is enabled. The copy button is
 * enabled only for an open, unapproved return. Customers are chosen through xzkh under "TXTD".
 */
#include "backoffice/documents/txtd.h"

#include "backoffice/documents/salesformlayout.h"
#include "core/datamodule.h"
#include "core/gridcolumn.h"
#include "core/ui/datagrid.h"
#include "ui/choosers/txzkh.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

Txtd::Txtd(TDM_CS &dm, QWidget *parent)
    : ReturnWindow(new SalesReturn(dm, SalesReturnPolicy::backOffice(dm.PriceDecimals)),
                   SalesFormLayout::lineColumns(QStringLiteral("扣出毛利")),
                   {.customerTag = QStringLiteral("TXTD"),
                    .goodsTag = QStringLiteral("txtd"),
                    .drawerForAdministratorOnly = true},
                   dm, parent)
    , m_saleNumber(new QLineEdit(this))
    , m_copy(new QPushButton(QStringLiteral("确 定"), this))
{
    setObjectName(QStringLiteral("xtd"));
    const QSize size = SalesFormLayout::fillingSize();
    resize(size);
    setMdiPlacement(size, true);

    QGridLayout *h = headerLayout();
    h->addWidget(new QLabel(QStringLiteral("日期："), this), 0, 2);
    h->addWidget(m_date, 0, 3);
    h->addWidget(new QLabel(QStringLiteral("客    户："), this), 0, 4);
    h->addLayout(customerRow(), 0, 5);
    h->addWidget(new QLabel(QStringLiteral("制单人："), this), 1, 0);
    h->addWidget(m_maker, 1, 1);
    h->addWidget(new QLabel(QStringLiteral("经办人："), this), 1, 2);
    h->addWidget(useHandlerBox(), 1, 3);
    h->addWidget(new QLabel(QStringLiteral("备注："), this), 1, 4, Qt::AlignTop);
    h->addWidget(m_remark, 1, 5);
    h->setColumnStretch(5, 1);

    // The copy panel, below the header.
    auto *panel = new QGroupBox(QStringLiteral("根据销售出库单退货，可实现整单退货，退货金额和销售金额完全一样。"), this);
    auto *row = new QHBoxLayout(panel);
    row->addWidget(new QLabel(QStringLiteral("销售出库单单号："), panel));
    // Up to 16 characters. The box is as wide as sixteen zeros in the form's font, plus 16 pixels.
    m_saleNumber->setMaxLength(16);
    m_saleNumber->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000000000000")) + 16);
    row->addWidget(m_saleNumber);
    m_copy->setAutoDefault(false);
    row->addWidget(m_copy);
    row->addStretch();
    // The window's own layout is taken to be a vertical box. The panel is inserted at the goods
    // bar's index, so it sits directly above the bar.
    auto *outer = static_cast<QVBoxLayout *>(layout());
    outer->insertWidget(outer->indexOf(goodsBarLayout()), panel);
    connect(m_copy, &QPushButton::clicked, this, &Txtd::copyFromSale);

    goodsBarLayout()->insertWidget(goodsBarLayout()->indexOf(chooseGoodsButton()) + 1,
                                   new QLabel(QStringLiteral("可直接输入编码、条码、简拼进行选择！也可直接输入数量！"), this));
    addFooterBoxes();

    usePriceFormat({QStringLiteral("ZQDJ"), QStringLiteral("DJ"), QStringLiteral("JJ"), QStringLiteral("ML")});
    useQuickEntryKeys();
    useGridKey();
    // F5 approves only while the approve button is enabled.
    addFormKey({QKeySequence(Qt::Key_F5)}, [this] { approve(); }, [this] { return approveButton()->isEnabled(); });
    addApprovalLocked(m_saleNumber);
    addApprovalLocked(m_copy);
    watchKeys(m_saleNumber);
    // These key hints are handed to finishReturnWindow, followed by the first showRecord.
    finishReturnWindow({QStringLiteral("选择客户：F2"), QStringLiteral("快捷选择：F3或Home"), QStringLiteral("弹出钱箱：F6"),
                        QStringLiteral("新  增：F1"), QStringLiteral("商品明细：End")});
    showRecord();
}

// Calls the base first, then shows or hides the cost columns and applies the price right on every
// show.
void Txtd::showEvent(QShowEvent *event)
{
    ReturnWindow::showEvent(event);
    SalesFormLayout::showCostColumns(grid(), m_dm);
    applyPriceRight();
    SalesFormLayout::followMdiTab(this, m_activationHooked);
}

// The copy button is enabled only when a return is open and not approved. With no open return, or
// once it is approved, it is disabled.
void Txtd::showApprovalState(bool approved)
{
    ReturnWindow::showApprovalState(approved);
    m_copy->setEnabled(document().isOpen() && !approved);
}

// The number is passed exactly as typed. showRecord then refreshes every field with whatever the
// copy left in the document.
void Txtd::copyFromSale()
{
    document().copyFromSale(m_saleNumber->text());
    showRecord();
}

// Returns false when no customer chooser exists. Otherwise the chooser opens with the typed text
// under "TXTD".
bool Txtd::showCustomerChooser(const QString &typed)
{
    if (!xzkh)
        return false;
    xzkh->choose(QStringLiteral("TXTD"), typed);
    return true;
}
