#pragma once

#include "core/messages.h"

class QWidget;

// Shows the message layer's boxes with QMessageBox above the window that caused them: the
// active window, else the open modal dialog, else the window the user worked in last (after
// another box closed, no window is active until the window manager gives it back). A box is
// modal for the whole program, so one that opened beneath a window would leave that window
// looking frozen: it is that window's transient child, and it stays on top itself while any
// window that stays on top is shown (the maintenance windows, the SQL console).
class QtMessageResponder : public Messages::Responder
{
public:
    QtMessageResponder();
    Messages::Answer show(const Messages::Message &message) override;

    // The window a box shown now opens above, or null.
    static QWidget *causingWindow();
    // Whether a box above `parent` must stay on top itself.
    static bool mustStayOnTop(const QWidget *parent);
};
