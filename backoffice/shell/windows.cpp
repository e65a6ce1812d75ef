#include "backoffice/shell/windows.h"

#include "backoffice/admin/adminwindows.h"

void registerBackOfficeWindows()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    AdminWindows::registerAll();
}
