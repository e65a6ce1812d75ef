/*
 * Goods tree chooser: the category-tree dialog over a goods list. choose sets GoodsChooserCaller
 * and runs the dialog modally; loadList reads the category's goods. The global XZSP holds the
 * run's instance.
 */
#include "ui/choosers/txzsp.h"

#include "core/choosertargets.h"
#include "core/datamodule.h"
#include "core/goodschoosers.h"

TXZSP *XZSP = nullptr;

TXZSP::TXZSP(TDM_CS &dm, QWidget *parent)
    : GoodsTreeChooserDialog(dm, new GoodsTreeChooserList, parent)
{
    setObjectName(QStringLiteral("XZSP"));
    // The list handed to the base constructor is fetched back through list() and cast to its real
    // type.
    m_goods = static_cast<GoodsTreeChooserList *>(&list());
    watchKeys();
}

TXZSP::~TXZSP()
{
    if (XZSP == this)
        XZSP = nullptr;
}

TXZSP *TXZSP::create(TDM_CS &dm, QWidget *owner)
{
    XZSP = new TXZSP(dm, owner);
    return XZSP;
}

int TXZSP::choose(const QString &tag)
{
    GoodsChooserCaller = tag;
    return exec();
}

void TXZSP::loadList(const QString &key)
{
    m_goods->reload(m_dm.db(), key);
}

ChooserPick TXZSP::pickRow(int row)
{
    return m_goods->pick(GoodsChooserCaller, row, [this] { accept(); });
}
