/*
 * Maps main-menu ids to what each item does: most ids register a factory that builds a new
 * master-data window from the host's data module, while the reminder items and the points
 * correction register actions. The company form TBM_GSXX is the only window that also gets the
 * host, which it uses to refresh the background picture and company name and to run the SQL
 * console shortcut. The reminders SRTX and XFTX are existing windows, so their actions only show
 * them again.
 */
#include "backoffice/masterdata/masterdatawindows.h"

#include "backoffice/masterdata/tbm_ghs.h"
#include "backoffice/masterdata/tbm_gsxx.h"
#include "backoffice/masterdata/tbm_kh.h"
#include "backoffice/masterdata/tjfsp.h"
#include "backoffice/masterdata/tjfxg.h"
#include "backoffice/masterdata/tbm_khjb.h"
#include "backoffice/masterdata/tbm_splb.h"
#include "backoffice/masterdata/tbm_yg.h"
#include "backoffice/masterdata/tbmxm.h"
#include "backoffice/masterdata/tdx_qf.h"
#include "backoffice/masterdata/tformsp.h"
#include "backoffice/masterdata/tsrtx.h"
#include "backoffice/masterdata/txftx.h"
#include "core/ui/menuwindows.h"

namespace MasterDataWindows {

namespace {

// The reminders live for the whole run: their menu items only bring them up.
void bringUp(QWidget *window)
{
    // SRTX or XFTX may not exist yet, in which case the menu item does nothing.
    if (!window)
        return;
    window->show();
    // Raising and activating brings a window that is already shown but covered to the front.
    window->raise();
    window->activateWindow();
}

} // namespace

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
    MenuWindows::registerWindow(QStringLiteral("CD_SP"),
                                [](MainMenuHost &host) -> QWidget * { return new TFormSP(host.dataModule()); });
    MenuWindows::registerWindow(QStringLiteral("CD_KH"),
                                [](MainMenuHost &host) -> QWidget * { return new TBM_KH(host.dataModule()); });
    MenuWindows::registerWindow(QStringLiteral("CD_DXQF"),
                                [](MainMenuHost &host) -> QWidget * { return new TDX_QF(host.dataModule()); });
    // An action instead of a factory: the reminder window is never created here, only brought up.
    MenuWindows::registerAction(QStringLiteral("CD_SRTX"), [](MainMenuHost &) { bringUp(SRTX); });
    MenuWindows::registerAction(QStringLiteral("CD_KHLS"), [](MainMenuHost &) { bringUp(XFTX); });
    MenuWindows::registerWindow(QStringLiteral("CD_JFSP"),
                                [](MainMenuHost &host) -> QWidget * { return new TJFSP(host.dataModule()); });
    // TJFXG::showFor is registered directly because it already takes the host as an action does.
    MenuWindows::registerAction(MenuWindows::PointsCorrectionId, &TJFXG::showFor);
}

} // namespace MasterDataWindows
