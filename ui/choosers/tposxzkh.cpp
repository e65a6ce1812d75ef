/*
 * Front-counter customer chooser: the shared customer dialog with its own caller variable and with
 * picks made through pickAtCounter. The global posxzkh holds the run's instance.
 */
#include "ui/choosers/tposxzkh.h"

#include "core/choosertargets.h"
#include "core/partnerchoosers.h"

Tposxzkh *posxzkh = nullptr;

Tposxzkh::Tposxzkh(TDM_CS &dm, QWidget *parent)
    : CustomerChooserDialog(dm, parent)
{
    setObjectName(QStringLiteral("posxzkh"));
}

Tposxzkh::~Tposxzkh()
{
    // Only the instance stored in the global clears it, so deleting some other instance leaves the
    // run's chooser reachable.
    if (posxzkh == this)
        posxzkh = nullptr;
}

Tposxzkh *Tposxzkh::create(TDM_CS &dm, QWidget *owner)
{
    posxzkh = new Tposxzkh(dm, owner);
    return posxzkh;
}

void Tposxzkh::setCallerTag(const QString &tag)
{
    PosCustomerChooserCaller = tag;
}

ChooserPick Tposxzkh::pickRow(int row)
{
    // The accept callback closes the dialog once the pick has been handed to the caller.
    return m_customers->pickAtCounter(PosCustomerChooserCaller, row, [this] { accept(); });
}
