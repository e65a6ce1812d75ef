#pragma once

#include <QString>

class TDM_CS;

// Opening the settings dialogs: from the main menu, and from other windows' buttons.
namespace SettingsWindows {

// The main-menu items: "系统设置" and "电子称设置".
inline const QString SystemSettingsId = QStringLiteral("CD_XTSZ");
inline const QString ScaleBarcodeSettingsId = QStringLiteral("N3");

// Registers both items with the main menu; calling it again changes nothing.
void registerAll();

// Shows the system settings "系统设置" without waiting, creating it when it is not open (the
// sales window's "打印设置"). In the back office it is the main window's one instance, opened
// whatever the menu rights; without a main window it is a window of its own. Either way a user
// without the menu item's right only reads it (see TBMSZ).
void showSystemSettings(TDM_CS &dm);

} // namespace SettingsWindows
