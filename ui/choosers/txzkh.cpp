#include "ui/choosers/txzkh.h"

#include "core/choosertargets.h"
#include "core/datamodule.h"
#include "core/partnerchoosers.h"

#include <QLineEdit>
#include "core/ui/datagrid.h"

Txzkh *xzkh = nullptr;

Txzkh::Txzkh(TDM_CS &dm, QWidget *parent)
    : PartnerChooserDialog(dm, new CustomerChooserList, QStringLiteral("客户选择"), parent)
{
    setObjectName(QStringLiteral("xzkh"));
    m_customers = static_cast<CustomerChooserList *>(grid()->sourceModel());
    reloadList();
}

Txzkh::~Txzkh()
{
    if (xzkh == this)
        xzkh = nullptr;
}

Txzkh *Txzkh::create(TDM_CS &dm, QWidget *owner)
{
    xzkh = new Txzkh(dm, owner);
    return xzkh;
}

int Txzkh::choose(const QString &tag, const QString &text)
{
    CustomerChooserCaller = tag;
    filterBox()->setText(text);
    return exec();
}

void Txzkh::loadList()
{
    m_customers->reload(m_dm.db());
}

ChooserPick Txzkh::pickRow(int row)
{
    return m_customers->pick(CustomerChooserCaller, row, [this] { accept(); });
}

void Txzkh::showEvent(QShowEvent *event)
{
    // Current rows; a search text the caller put into the filter box stays and filters them.
    reloadList();
    PartnerChooserDialog::showEvent(event);
}

void Txzkh::done(int result)
{
    PartnerChooserDialog::done(result);
    // The next opening by a button shows the whole list.
    filterBox()->clear();
}
