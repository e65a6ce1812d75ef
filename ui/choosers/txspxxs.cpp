/*
 * Quick stock chooser: showFor loads the caller's stock rows that match the typed text, sets the
 * caller tag and shows the dialog modeless on top. Each showing first refreshes the price format
 * and columns. The global xspxxs holds the run's instance.
 */
#include "ui/choosers/txspxxs.h"

#include "core/choosertargets.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/goodschoosers.h"
#include "core/messages.h"
#include "core/ui/datagrid.h"

Txspxxs *xspxxs = nullptr;

Txspxxs::Txspxxs(TDM_CS &dm, QWidget *parent)
    : QuickGoodsChooserDialog(dm, parent)
    , m_stock(new QuickStockChooserList(this))
{
    setObjectName(QStringLiteral("xspxxs"));
    setListModel(m_stock, m_stock->gridColumns());
    watchKeys();
}

Txspxxs::~Txspxxs()
{
    if (xspxxs == this)
        xspxxs = nullptr;
}

Txspxxs *Txspxxs::create(TDM_CS &dm, QWidget *owner)
{
    xspxxs = new Txspxxs(dm, owner);
    return xspxxs;
}

void Txspxxs::showFor(const QString &tag, const QString &text)
{
    try {
        // The tag goes into the query as well, so the rows depend on which caller opened the
        // chooser.
        m_stock->reloadFor(m_dm.db(), tag, text);
    } catch (const DbError &e) {
        m_stock->clear();
        Messages::error(e.text());
    }
    QuickStockGoodsChooserCaller = tag;
    showOnTop();
}

void Txspxxs::showEvent(QShowEvent *event)
{
    // The price format is read at each showing, so a change to the data module's setting shows up
    // the next time the dialog opens.
    m_stock->setPriceFormat(m_dm.PriceFormat);
    setListColumns(m_stock->gridColumns());
    QuickGoodsChooserDialog::showEvent(event);
}

ChooserPick Txspxxs::pickRow(int row)
{
    return m_stock->pick(QuickStockGoodsChooserCaller, row, [this] { accept(); });
}
