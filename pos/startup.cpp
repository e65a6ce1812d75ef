#include "pos/startup.h"

#include "core/datamodule.h"
#include "core/messages.h"
#include "core/product.h"
#include "core/ui/appstartup.h"
#include "core/ui/scannerinput.h"
#include "pos/tpos_form1.h"
#include "pos/tposxsd.h"
#include "pos/tposdl.h"
#include "ui/choosers/tposxzkh.h"
#include "ui/choosers/txspx.h"
#include "ui/choosers/txspxxs.h"
#include "ui/choosers/txzsp.h"
#include "ui/choosers/txzsp_xs.h"
#include "ui/members/ttjkh.h"
#include "ui/payment/txsdjz.h"

#include <QApplication>

int runPos(QApplication &app)
{
    // No display name: Qt would append it to every caption.
    QApplication::setApplicationName(Product::PosApplicationTitle);
    AppStartup::prepare();
    Database::setProgramName(Product::PosProgram);

    AppStartup::MessageBoxes boxes;

    // Several counters and the back office may run at once: no single-instance lock.
    TDM_CS dm;
    {
        Tposdl login(dm);
        if (login.exec() != QDialog::Accepted)
            return 0;
    }
    // Scans reach the screens' entry boxes whatever has the keyboard.
    ScannerInput::install();
    TPOS_Form1 launcher(dm);
    // The shared dialogs that live for the whole run; they load nothing until shown.
    TXZSP::create(dm, &launcher);
    Txspx::create(dm, &launcher);
    Txspxxs::create(dm, &launcher);
    TXZSP_XS::create(dm, &launcher);
    Tposxzkh::create(dm, &launcher);
    TXSDJZ::create(dm, &launcher);
    // The member's introducer is picked in the counter's own chooser.
    TTJKH::create(
        dm,
        [] {
            if (posxzkh)
                posxzkh->choose(QStringLiteral("TTJKH"));
        },
        &launcher);
    launcher.show();
    return app.exec();
}
