/*
 * Back-office customer chooser: the shared customer dialog with its own caller variable,
 * CustomerChooserCaller, and its own pick. The global xzkh holds the run's instance.
 */
#include "ui/choosers/txzkh.h"

#include "core/choosertargets.h"
#include "core/partnerchoosers.h"

Txzkh *xzkh = nullptr;

Txzkh::Txzkh(TDM_CS &dm, QWidget *parent)
    : CustomerChooserDialog(dm, parent)
{
    setObjectName(QStringLiteral("xzkh"));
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

void Txzkh::setCallerTag(const QString &tag)
{
    CustomerChooserCaller = tag;
}

ChooserPick Txzkh::pickRow(int row)
{
    // The accept callback closes the dialog once the pick has reached the tagged window.
    return m_customers->pick(CustomerChooserCaller, row, [this] { accept(); });
}
