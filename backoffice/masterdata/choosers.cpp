#include "backoffice/masterdata/choosers.h"

#include "backoffice/masterdata/txspx.h"
#include "backoffice/masterdata/txspxxs.h"
#include "backoffice/masterdata/txzghs.h"
#include "backoffice/masterdata/txzkh.h"
#include "backoffice/masterdata/txzsp.h"
#include "backoffice/masterdata/txzsp_xs.h"

void createChoosers(TDM_CS &dm, QWidget *owner)
{
    Txzkh::create(dm, owner);
    TXZSP::create(dm, owner);
    TXZSP_XS::create(dm, owner);
    Txzghs::create(dm, owner);
    Txspxxs::create(dm, owner);
    Txspx::create(dm, owner);
}
