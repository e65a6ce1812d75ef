#include "backoffice/shell/windows.h"

#include "backoffice/admin/adminwindows.h"
#include "backoffice/documents/documentwindows.h"
#include "backoffice/masterdata/masterdatawindows.h"
#include "backoffice/reports/reportwindows.h"

void registerBackOfficeWindows()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    AdminWindows::registerAll();
    DocumentWindows::registerAll();
    MasterDataWindows::registerAll();
    ReportWindows::registerAll();
}
