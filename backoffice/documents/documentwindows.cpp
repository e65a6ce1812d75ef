#include "backoffice/documents/documentwindows.h"

#include "backoffice/documents/tczd.h"
#include "backoffice/documents/tdxjfd.h"
#include "backoffice/documents/trkd.h"
#include "backoffice/documents/tsrd.h"
#include "backoffice/documents/txsd.h"
#include "core/ui/menuwindows.h"

namespace DocumentWindows {

void registerAll()
{
    MenuWindows::registerWindow(QStringLiteral("CD_XSD"),
                                [](MainMenuHost &host) -> QWidget * { return new Txsd(host.dataModule()); });
    MenuWindows::registerWindow(QStringLiteral("CD_RKD"),
                                [](MainMenuHost &host) -> QWidget * { return new Trkd(host.dataModule()); });
    MenuWindows::registerWindow(QStringLiteral("CD_THD"),
                                [](MainMenuHost &host) -> QWidget * { return new Tthd(host.dataModule()); });
    MenuWindows::registerWindow(QStringLiteral("CD_SRD"),
                                [](MainMenuHost &host) -> QWidget * { return new TSRD(host.dataModule()); });
    MenuWindows::registerWindow(QStringLiteral("CD_ZCD"),
                                [](MainMenuHost &host) -> QWidget * { return new TZCD(host.dataModule()); });
    MenuWindows::registerWindow(QStringLiteral("CD_CZD"),
                                [](MainMenuHost &host) -> QWidget * { return new TCZD(host.dataModule()); });
    MenuWindows::registerWindow(QStringLiteral("CD_DXJF"),
                                [](MainMenuHost &host) -> QWidget * { return new TDXJFD(host.dataModule()); });
}

} // namespace DocumentWindows
