/*
 * Registers the two settings windows with the menu window registry, and opens system settings
 * through the main menu host or, when there is none, as a single self-deleting top-level window.
 */
#include "ui/settings/settingswindows.h"

#include "core/ui/menuwindows.h"
#include "ui/settings/tbmdzc.h"
#include "ui/settings/tbmsz.h"

#include <QPointer>

namespace SettingsWindows {

void registerAll()
{
    MenuWindows::registerWindow(SystemSettingsId,
                                [](MainMenuHost &host) -> QWidget * { return new TBMSZ(host.dataModule()); });
    MenuWindows::registerWindow(ScaleBarcodeSettingsId,
                                [](MainMenuHost &host) -> QWidget * { return new TBMDZC(host.dataModule()); });
}

void showSystemSettings(TDM_CS &dm)
{
    if (MainMenuHost *host = MainMenuHost::instance()) {
        host->showWindow(SystemSettingsId);
        return;
    }
    // The QPointer clears itself when the window deletes itself on close, so the next call builds
    // a new one; while it lives, the same window is raised.
    static QPointer<TBMSZ> alone;
    if (!alone) {
        alone = new TBMSZ(dm);
        alone->setAttribute(Qt::WA_DeleteOnClose);
    }
    alone->show();
    alone->raise();
    alone->activateWindow();
}

} // namespace SettingsWindows
