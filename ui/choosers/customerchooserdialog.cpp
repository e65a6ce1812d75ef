#include "ui/choosers/customerchooserdialog.h"

#include "core/datamodule.h"
#include "core/partnerchoosers.h"
#include "core/ui/datagrid.h"

#include <QLineEdit>

CustomerChooserDialog::CustomerChooserDialog(TDM_CS &dm, QWidget *parent)
    : PartnerChooserDialog(dm, new CustomerChooserList, QStringLiteral("客户选择"), parent)
{
    m_customers = static_cast<CustomerChooserList *>(grid()->sourceModel());
    reloadList();
}

int CustomerChooserDialog::choose(const QString &tag, const QString &text)
{
    setCallerTag(tag);
    filterBox()->setText(text);
    return exec();
}

void CustomerChooserDialog::loadList()
{
    m_customers->reload(m_dm.db());
}

void CustomerChooserDialog::showEvent(QShowEvent *event)
{
    // Current rows; a search text the caller put into the filter box stays and filters them.
    reloadList();
    PartnerChooserDialog::showEvent(event);
}

void CustomerChooserDialog::done(int result)
{
    PartnerChooserDialog::done(result);
    // Every showing reads the list anew: reading on behind a closed chooser would only take
    // time from the cashier's next scan.
    m_customers->stopReadingWhenIdle();
    // The next opening by a button shows the whole list.
    filterBox()->clear();
}
