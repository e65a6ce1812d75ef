#include "backoffice/documents/txtd.h"

#include "core/datamodule.h"
#include "core/gridcolumn.h"
#include "core/rights.h"
#include "core/ui/datagrid.h"
#include "core/ui/mditabs.h"
#include "ui/choosers/txzkh.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QVector<GridColumn> returnColumns()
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
            G::text(QStringLiteral("ML"), QStringLiteral("扣出毛利"), 70).readOnlyColumn().sum(),
            G::text(QStringLiteral("BZ"), QStringLiteral("备注"), 100),
            G::text(QStringLiteral("TJFJE"), QStringLiteral("积分金额")).hidden().sum(),
            G::text(QStringLiteral("MXJF"), QStringLiteral("单品积分"), 70).sum()};
}

} // namespace

Txtd::Txtd(TDM_CS &dm, QWidget *parent)
    : ReturnWindow(new SalesReturn(dm, SalesReturnPolicy::backOffice(dm.PriceDecimals)), returnColumns(),
                   {.customerTag = QStringLiteral("TXTD"),
                    .goodsTag = QStringLiteral("txtd"),
                    .drawerForAdministratorOnly = true},
                   dm, parent)
    , m_saleNumber(new QLineEdit(this))
    , m_copy(new QPushButton(QStringLiteral("确 定"), this))
{
    setObjectName(QStringLiteral("xtd"));
    const QSize area = MdiTabsInstance ? QSize(MdiTabsInstance->clientWidth(), MdiTabsInstance->clientHeight())
                                       : QSize();
    const QSize size = area.width() > 300 && area.height() > 200 ? area - QSize(6, 4) : QSize(1000, 620);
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
    m_saleNumber->setMaxLength(16);
    m_saleNumber->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000000000000")) + 16);
    row->addWidget(m_saleNumber);
    m_copy->setAutoDefault(false);
    row->addWidget(m_copy);
    row->addStretch();
    auto *outer = static_cast<QVBoxLayout *>(layout());
    outer->insertWidget(outer->indexOf(goodsBarLayout()), panel);
    connect(m_copy, &QPushButton::clicked, this, &Txtd::copyFromSale);

    goodsBarLayout()->insertWidget(goodsBarLayout()->indexOf(chooseGoodsButton()) + 1,
                                   new QLabel(QStringLiteral("可直接输入编码、条码、简拼进行选择！也可直接输入数量！"), this));
    addFooterBoxes();

    usePriceFormat({QStringLiteral("ZQDJ"), QStringLiteral("DJ"), QStringLiteral("JJ"), QStringLiteral("ML")});
    useQuickEntryKeys();
    useGridKey();
    addFormKey({QKeySequence(Qt::Key_F5)}, [this] { approve(); }, [this] { return approveButton()->isEnabled(); });
    addApprovalLocked(m_saleNumber);
    addApprovalLocked(m_copy);
    watchKeys(m_saleNumber);
    finishReturnWindow({QStringLiteral("选择客户：F2"), QStringLiteral("快捷选择：F3或Home"), QStringLiteral("弹出钱箱：F6"),
                        QStringLiteral("新  增：F1"), QStringLiteral("商品明细：End")});
    showRecord();
}

void Txtd::showEvent(QShowEvent *event)
{
    ReturnWindow::showEvent(event);
    const bool costs = Rights::textGrants(m_dm.CurrentUserRights, Rights::CostView);
    for (const char *field : {"JJ", "ML"})
        grid()->setColumnVisible(grid()->columnIndex(QLatin1String(field)), costs);
    applyPriceRight();
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (sub && !m_activationHooked) {
        m_activationHooked = true;
        connect(sub, &QMdiSubWindow::aboutToActivate, this, [this] {
            if (MdiTabsInstance)
                MdiTabsInstance->ActivateMdiTab(this);
        });
    }
}

void Txtd::showApprovalState(bool approved)
{
    ReturnWindow::showApprovalState(approved);
    m_copy->setEnabled(document().isOpen() && !approved);
}

void Txtd::copyFromSale()
{
    document().copyFromSale(m_saleNumber->text());
    showRecord();
}

bool Txtd::showCustomerChooser(const QString &typed)
{
    if (!xzkh)
        return false;
    xzkh->choose(QStringLiteral("TXTD"), typed);
    return true;
}
