#pragma once

class QIcon;

// What both programs set up at start, before their first window.
namespace AppStartup {

// Qt's own texts in Chinese (file and print dialogs, the print preview, a text box's context
// menu) and the program's icon for every window, MDI children included.
void prepare();
QIcon programIcon();

} // namespace AppStartup
