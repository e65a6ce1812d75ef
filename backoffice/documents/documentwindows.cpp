#include "backoffice/documents/documentwindows.h"

#include "backoffice/documents/tsrd.h"
#include "core/datamodule.h"
#include "core/ui/menuwindows.h"

namespace DocumentWindows {

void registerAll()
{
    MenuWindows::registerWindow(QStringLiteral("CD_SRD"), [](MainMenuHost &) -> QWidget * { return new TSRD(*DM_CS); });
    MenuWindows::registerWindow(QStringLiteral("CD_ZCD"), [](MainMenuHost &) -> QWidget * { return new TZCD(*DM_CS); });
}

} // namespace DocumentWindows
