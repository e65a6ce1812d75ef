/*
 * Supplier chooser: the partner dialog over a supplier list, reloaded at construction and again at
 * each showing, with the filter emptied. choose sets the caller tag and runs the dialog modally.
 * The global xzghs holds the run's instance.
 */
#include "ui/choosers/txzghs.h"

#include "core/choosertargets.h"
#include "core/datamodule.h"
#include "core/partnerchoosers.h"

#include <QLineEdit>
#include "core/ui/datagrid.h"

Txzghs *xzghs = nullptr;

Txzghs::Txzghs(TDM_CS &dm, QWidget *parent)
    : PartnerChooserDialog(dm, new SupplierChooserList, QStringLiteral("供货商选择"), parent)
{
    setObjectName(QStringLiteral("xzghs"));
    // The base keeps its list pointer private, so the supplier list is fetched back from the
    // grid's source model, which the base constructor set to that list.
    m_suppliers = static_cast<SupplierChooserList *>(grid()->sourceModel());
    reloadList();
}

Txzghs::~Txzghs()
{
    if (xzghs == this)
        xzghs = nullptr;
}

Txzghs *Txzghs::create(TDM_CS &dm, QWidget *owner)
{
    xzghs = new Txzghs(dm, owner);
    return xzghs;
}

int Txzghs::choose(const QString &tag)
{
    SupplierChooserCaller = tag;
    return exec();
}

void Txzghs::loadList()
{
    m_suppliers->reload(m_dm.db());
}

ChooserPick Txzghs::pickRow(int row)
{
    return m_suppliers->pick(SupplierChooserCaller, row, [this] { accept(); });
}

void Txzghs::showEvent(QShowEvent *event)
{
    // The reload comes before clearing the filter, so the emptied filter applies to the fresh
    // rows.
    reloadList();
    filterBox()->clear();
    PartnerChooserDialog::showEvent(event);
}
