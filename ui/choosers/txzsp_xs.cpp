/*
 * Stock tree chooser: the category-tree dialog over stock rows, plus a check box that decides
 * whether rows with zero quantity are listed. Ticking or unticking the box lists the current
 * category again. choose sets StockGoodsChooserCaller and runs the dialog modally. The global
 * XZSP_XS holds the run's instance.
 */
#include "ui/choosers/txzsp_xs.h"

#include "core/choosertargets.h"
#include "core/datamodule.h"
#include "core/goodschoosers.h"

#include <QBoxLayout>
#include <QCheckBox>

TXZSP_XS *XZSP_XS = nullptr;

TXZSP_XS::TXZSP_XS(TDM_CS &dm, QWidget *parent)
    : GoodsTreeChooserDialog(dm, new StockTreeChooserList, parent)
    , m_zero(new QCheckBox(QStringLiteral("显示库存数量为零的商品")))
{
    setObjectName(QStringLiteral("XZSP_XS"));
    m_stock = static_cast<StockTreeChooserList *>(&list());
    // The bar holds the three buttons at indexes 0 to 2 and the stretch at 3, so the box lands
    // after "退出[&E]" and before the stretch.
    topBar()->insertWidget(3, m_zero);
    // Lists the node chosen last again with or without the 0-quantity rows.
    connect(m_zero, &QCheckBox::clicked, this, [this] { reloadList(categoryKey()); });
    watchKeys();
}

TXZSP_XS::~TXZSP_XS()
{
    if (XZSP_XS == this)
        XZSP_XS = nullptr;
}

TXZSP_XS *TXZSP_XS::create(TDM_CS &dm, QWidget *owner)
{
    XZSP_XS = new TXZSP_XS(dm, owner);
    return XZSP_XS;
}

int TXZSP_XS::choose(const QString &tag)
{
    StockGoodsChooserCaller = tag;
    return exec();
}

void TXZSP_XS::loadList(const QString &key)
{
    // The box is read at each load, so a tree click or a reshow keeps the zero-stock choice the
    // user made last.
    m_stock->reload(m_dm.db(), key, m_zero->isChecked());
}

ChooserPick TXZSP_XS::pickRow(int row)
{
    return m_stock->pick(StockGoodsChooserCaller, row, [this] { accept(); });
}
