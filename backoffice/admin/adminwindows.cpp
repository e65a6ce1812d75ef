/*
 * Ties main-menu item codes to what they open. Backup, restore and compact run as plain actions.
 * The rights editor and the about box are handed back as new widgets for the menu host to show.
 * The remaining maintenance dialogs go through bringUp, which keeps one instance of each dialog
 * type.
 */
#include "backoffice/admin/adminwindows.h"

#include "backoffice/admin/backupactions.h"
#include "backoffice/admin/tcsh.h"
#include "backoffice/admin/tggdc.h"
#include "backoffice/admin/tggmm.h"
#include "backoffice/admin/tggqx.h"
#include "backoffice/admin/tgy.h"
#include "backoffice/admin/tsql_yj.h"
#include "backoffice/admin/tup.h"
#include "core/ui/menuwindows.h"

#include <QPointer>

namespace AdminWindows {

namespace {

// The maintenance windows live for the run once made: closing only hides them, and their menu
// item shows them again with what they held.
template <typename Window>
void bringUp(MainMenuHost &host)
{
    // There is one pointer per instantiated Window type. QPointer turns null when the dialog is
    // destroyed, so a deleted dialog is made again rather than used.
    static QPointer<Window> window;
    // A dialog whose parent is not the host's current main window is replaced by one made for that
    // window.
    if (!window || window->parentWidget() != host.mainWindow())
        window = new Window(host.dataModule(), host.mainWindow());
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

void registerAll()
{
    MenuWindows::registerWindow(QStringLiteral("CD_QXSZ"), [](MainMenuHost &host) -> QWidget * {
        auto *editor = new TGGQX(host.dataModule());
        // SetupQX runs on every accepted close of the editor. The editor is the connection's
        // context, so the link goes away with it.
        QObject::connect(editor, &TGGQX::closed, editor, [&host] { host.SetupQX(); });
        return editor;
    });
    MenuWindows::registerAction(QStringLiteral("CD_ZTBF"), [](MainMenuHost &host) {
        BackupActions::manualBackup(host.mainWindow(), host.dataModule());
    });
    MenuWindows::registerAction(QStringLiteral("CD_ZTHF"), [](MainMenuHost &host) {
        BackupActions::restore(host.mainWindow(), host.dataModule());
    });
    MenuWindows::registerAction(QStringLiteral("CD_YSXF"), [](MainMenuHost &host) {
        BackupActions::compact(host.mainWindow(), host.dataModule());
    });
    MenuWindows::registerAction(QStringLiteral("CD_ZTSJ"), &bringUp<Tup>);
    MenuWindows::registerAction(QStringLiteral("CD_CSH"), &bringUp<TCSH>);
    MenuWindows::registerAction(QStringLiteral("CD_MM"), &bringUp<Tggmm>);
    MenuWindows::registerAction(QStringLiteral("CD_DRDC"), &bringUp<TGGDC>);
    MenuWindows::registerAction(MenuWindows::SqlConsoleId, &bringUp<TSQL_YJ>);
    MenuWindows::registerWindow(QStringLiteral("CD_GY"), [](MainMenuHost &host) -> QWidget * { return new TGY(&host); });
}

} // namespace AdminWindows
