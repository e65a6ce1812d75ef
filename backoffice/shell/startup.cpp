#include "backoffice/shell/startup.h"

#include "backoffice/masterdata/choosers.h"
#include "backoffice/masterdata/tsrtx.h"
#include "backoffice/masterdata/txftx.h"

#include "backoffice/documents/tnewbm_sp.h"
#include "backoffice/documents/txz_xm.h"
#include "backoffice/shell/tdl.h"
#include "backoffice/shell/tform1.h"
#include "core/datamodule.h"
#include "core/messages.h"
#include "core/product.h"
#include "core/singleinstance.h"
#include "core/ui/appstartup.h"
#include "ui/masterdata/tbm_tp.h"
#include "ui/payment/txsdjz.h"

#include <QApplication>

int runBackOffice(QApplication &app)
{
    // No display name: Qt would append it to every caption ("提示 — …").
    QApplication::setApplicationName(Product::BackOfficeApplicationTitle);
    AppStartup::prepare();
    Database::setProgramName(Product::BackOfficeProgram);

    AppStartup::MessageBoxes boxes;

    SingleInstance instance(Product::BackOfficeApplicationTitle);
    if (!instance.acquire()) {
        Messages::plain(QStringLiteral("程序已运行！"), QStringLiteral("提示"));
        return 0;
    }

    TDM_CS dm;
    {
        Tdl login(dm);
        if (login.exec() != QDialog::Accepted)
            return 0;
    }
    Tform1 mainWindow(dm);
    // The shared dialogs that live for the whole run.
    createChoosers(dm, &mainWindow);
    new Txz_xm(dm, &mainWindow);
    new TNEWBM_SP(dm, &mainWindow);
    // Both reminders run their first query here; showing the main window may bring up the
    // birthdays.
    TSRTX::create(dm, &mainWindow);
    createAddMemberDialog(dm, &mainWindow);
    TXFTX::create(dm, &mainWindow);
    TXSDJZ::create(dm, &mainWindow);
    TBM_TP::create(dm, &mainWindow);
    mainWindow.startNavigatorTimer();
    mainWindow.showMaximized();
    return app.exec();
}
