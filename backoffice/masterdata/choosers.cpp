/*
 * Makes the shared choosers and the add-member dialog through each class's create, passing the
 * data module and the owning window.
 */
#include "backoffice/masterdata/choosers.h"

#include "ui/choosers/txspx.h"
#include "ui/choosers/txspxxs.h"
#include "ui/choosers/txzghs.h"
#include "ui/choosers/txzkh.h"
#include "ui/choosers/txzsp.h"
#include "ui/choosers/txzsp_xs.h"
#include "ui/members/ttjkh.h"

void createChoosers(TDM_CS &dm, QWidget *owner)
{
    Txzkh::create(dm, owner);
    TXZSP::create(dm, owner);
    TXZSP_XS::create(dm, owner);
    Txzghs::create(dm, owner);
    Txspxxs::create(dm, owner);
    Txspx::create(dm, owner);
}

void createAddMemberDialog(TDM_CS &dm, QWidget *owner)
{
    TTJKH::create(
        dm,
        [] {
            // Only picks if xzkh exists when the callback fires, so createChoosers must have run
            // first for this to do anything.
            if (xzkh)
                xzkh->choose(QStringLiteral("TTJKH"));
        },
        owner);
}
