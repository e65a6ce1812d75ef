#include "backoffice/masterdata/masterdatawindows.h"

#include "backoffice/masterdata/tbm_ghs.h"
#include "backoffice/masterdata/tbm_gsxx.h"
#include "backoffice/masterdata/tbm_khjb.h"
#include "backoffice/masterdata/tbm_splb.h"
#include "backoffice/masterdata/tbm_yg.h"
#include "backoffice/masterdata/tbmxm.h"
#include "core/ui/menuwindows.h"

namespace MasterDataWindows {

void registerAll()
{
    MenuWindows::registerWindow(QStringLiteral("CD_GSXX"),
                                [](MainMenuHost &host) -> QWidget * { return new TBM_GSXX(host.dataModule(), &host); });
    MenuWindows::registerWindow(QStringLiteral("CD_YG"),
                                [](MainMenuHost &host) -> QWidget * { return new TBM_YG(host.dataModule()); });
    MenuWindows::registerWindow(QStringLiteral("CD_GHS"),
                                [](MainMenuHost &host) -> QWidget * { return new TBM_GHS(host.dataModule()); });
    MenuWindows::registerWindow(QStringLiteral("CD_KHJB"),
                                [](MainMenuHost &host) -> QWidget * { return new TBM_KHJB(host.dataModule()); });
    MenuWindows::registerWindow(QStringLiteral("CD_SPLB"),
                                [](MainMenuHost &host) -> QWidget * { return new TBM_SPLB(host.dataModule()); });
    MenuWindows::registerWindow(QStringLiteral("CD_SZXM"),
                                [](MainMenuHost &host) -> QWidget * { return new TBMXM(host.dataModule()); });
}

} // namespace MasterDataWindows
