/*
 * Quick goods chooser: showFor loads the goods that match the typed text, records the caller tag
 * and shows the dialog modeless on top. useList can swap in a caller's own model; showFor puts the
 * goods model back, and pickRow only accepts while a foreign model is shown. The global xspx holds
 * the run's instance, and CreateChooser makes private instances that leave the global untouched.
 */
#include "ui/choosers/txspx.h"

#include "core/choosertargets.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/goodschoosers.h"
#include "core/messages.h"

#include "core/ui/datagrid.h"

Txspx *xspx = nullptr;

Txspx::Txspx(TDM_CS &dm, QWidget *parent)
    : QuickGoodsChooserDialog(dm, parent)
    , m_goods(new QuickGoodsChooserList(this))
{
    setObjectName(QStringLiteral("xspx"));
    setListModel(m_goods, m_goods->gridColumns());
    watchKeys();
}

Txspx::~Txspx()
{
    if (xspx == this)
        xspx = nullptr;
}

Txspx *Txspx::create(TDM_CS &dm, QWidget *owner)
{
    xspx = new Txspx(dm, owner);
    return xspx;
}

Txspx *Txspx::CreateChooser(TDM_CS &dm, QWidget *owner)
{
    return new Txspx(dm, owner);
}

void Txspx::showFor(const QString &tag, const QString &text)
{
    // A previous useList may have replaced the model; the goods model comes back before it is
    // reloaded.
    if (grid()->sourceModel() != m_goods)
        setListModel(m_goods, m_goods->gridColumns());
    try {
        m_goods->reloadFor(m_dm.db(), text);
    } catch (const DbError &e) {
        m_goods->clear();
        Messages::error(e.text());
    }
    // The tag is set after the reload, so a failed read still leaves the chooser pointed at the
    // right caller.
    QuickGoodsChooserCaller = tag;
    showOnTop();
}

void Txspx::useList(QAbstractItemModel *model)
{
    // The empty column list means the caller's model is shown without the goods grid's column
    // setup.
    setListModel(model, {});
}

ChooserPick Txspx::pickRow(int row)
{
    // With a caller's model the dialog only accepts and reports Written, and the caller reads its
    // own current row.
    if (grid()->sourceModel() != m_goods) {
        accept();
        return ChooserPick::Written;
    }
    return m_goods->pick(QuickGoodsChooserCaller, row, [this] { accept(); });
}
