/*
 * Fills the menu window registry once per process: each library's registerAll, then the navigator
 * factory and the report windows. A static flag makes later calls return at once, so each main
 * window's constructor can call it.
 */
#include "backoffice/shell/windows.h"

#include "backoffice/admin/adminwindows.h"
#include "backoffice/documents/documentwindows.h"
#include "backoffice/masterdata/masterdatawindows.h"
#include "backoffice/shell/tform_navigator.h"
#include "core/ui/menuwindows.h"
#include "ui/settings/settingswindows.h"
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
    SettingsWindows::registerAll();
    MenuWindows::registerWindow(MenuWindows::NavigatorId,
                                [](MainMenuHost &host) -> QWidget * { return new TFORM_Navigator(host); });
    ReportWindows::registerAll();
}
