#include "backoffice/admin/adminwindows.h"

#include "backoffice/admin/backupactions.h"
#include "backoffice/admin/tggqx.h"
#include "core/ui/menuwindows.h"

namespace AdminWindows {

void registerAll()
{
    MenuWindows::registerWindow(QStringLiteral("CD_QXSZ"), [](MainMenuHost &host) -> QWidget * {
        auto *editor = new TGGQX(host.dataModule());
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
}

} // namespace AdminWindows
