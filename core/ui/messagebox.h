#pragma once

#include "core/messages.h"

class QWidget;

// Shows the message layer's boxes with QMessageBox above the window that caused them: the open
// modal dialog, else the window the user last pressed a key or a button in, else the active
// window (when a box closes, the window manager may activate another window first, or none for
// a moment, so the active window alone is not the one the user works in). A box is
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
