#pragma once

#include "core/ui/messagebox.h"

class QIcon;

// What both programs set up at start, before their first window.
namespace AppStartup {

// Qt's own texts in Chinese (file and print dialogs, the print preview, a text box's context
// menu), the program's icon for every window, MDI children included, and the keys every box
// shares (KeyboardRules).
void prepare();
QIcon programIcon();

// For the length of a run, messages go to real message boxes, unless a test installed its own
// responder first.
class MessageBoxes
{
public:
    MessageBoxes();
    ~MessageBoxes();
    MessageBoxes(const MessageBoxes &) = delete;
    MessageBoxes &operator=(const MessageBoxes &) = delete;

private:
    QtMessageResponder m_boxes;
};

} // namespace AppStartup
