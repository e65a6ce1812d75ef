/*
 * Registers each back-office document window with MenuWindows under its menu id. Each registration
 * stores only a factory lambda, and no window is built here. A factory builds its window when it
 * is called with the MainMenuHost. The window is built on the host's data module and gets no
 * parent from the lambda. Twelve ids are registered, each mapped to one window class, so adding a
 * document window means adding a header include and one registerWindow call with an id that no
 * other line uses.
 */
#include "backoffice/documents/documentwindows.h"

#include "backoffice/documents/tczd.h"
#include "backoffice/documents/tdxjfd.h"
#include "backoffice/documents/tkc_kcdtb.h"
#include "backoffice/documents/tpdd.h"
#include "backoffice/documents/trkd.h"
#include "backoffice/documents/tskd.h"
#include "backoffice/documents/tsrd.h"
#include "backoffice/documents/txsd.h"
#include "backoffice/documents/txtd.h"
#include "core/ui/menuwindows.h"

namespace DocumentWindows {

void registerAll()
{
    // Every factory has the same shape: it takes the host, passes only host.dataModule() to the
    // constructor, and returns the new window as a plain QWidget pointer.
    MenuWindows::registerWindow(QStringLiteral("CD_XSD"),
                                [](MainMenuHost &host) -> QWidget * { return new Txsd(host.dataModule()); });
    MenuWindows::registerWindow(QStringLiteral("CD_XTD"),
                                [](MainMenuHost &host) -> QWidget * { return new Txtd(host.dataModule()); });
    MenuWindows::registerWindow(QStringLiteral("CD_RKD"),
                                [](MainMenuHost &host) -> QWidget * { return new Trkd(host.dataModule()); });
    MenuWindows::registerWindow(QStringLiteral("CD_THD"),
                                [](MainMenuHost &host) -> QWidget * { return new Tthd(host.dataModule()); });
    MenuWindows::registerWindow(QStringLiteral("CD_PDD"),
                                [](MainMenuHost &host) -> QWidget * { return new Tpdd(host.dataModule()); });
    // The stock-detail menu id opens TKC_KCDTB, whose name does not follow the id the way the
    // other pairs do.
    MenuWindows::registerWindow(QStringLiteral("CD_KCMX"),
                                [](MainMenuHost &host) -> QWidget * { return new TKC_KCDTB(host.dataModule()); });
    MenuWindows::registerWindow(QStringLiteral("CD_SKD"),
                                [](MainMenuHost &host) -> QWidget * { return new Tskd(host.dataModule()); });
    MenuWindows::registerWindow(QStringLiteral("CD_FKD"),
                                [](MainMenuHost &host) -> QWidget * { return new Tfkd(host.dataModule()); });
    MenuWindows::registerWindow(QStringLiteral("CD_SRD"),
                                [](MainMenuHost &host) -> QWidget * { return new TSRD(host.dataModule()); });
    MenuWindows::registerWindow(QStringLiteral("CD_ZCD"),
                                [](MainMenuHost &host) -> QWidget * { return new TZCD(host.dataModule()); });
    // The recharge form in tczd.cpp is built here, and the points-redemption form in tdxjfd.cpp on
    // the next registration.
    MenuWindows::registerWindow(QStringLiteral("CD_CZD"),
                                [](MainMenuHost &host) -> QWidget * { return new TCZD(host.dataModule()); });
    MenuWindows::registerWindow(QStringLiteral("CD_DXJF"),
                                [](MainMenuHost &host) -> QWidget * { return new TDXJFD(host.dataModule()); });
}

} // namespace DocumentWindows
