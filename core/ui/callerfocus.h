#pragma once

class QWidget;

// Gives a top-level window back the keyboard when a dialog it opened closes. The counter's
// shared dialogs are owned by its launcher, and a window manager hands the activation to a
// closing dialog's owner: the next scan would reach the launcher. A window kept this way becomes
// the owner (transient parent) of each dialog shown while it is active, is made the active
// window again once the last of them is gone, and its focus returns to the box that last had it
// when that box takes typing (the caller may have moved it there while the dialog was up),
// otherwise to `fallback`. Dialogs that another dialog opened hand back to that dialog as usual.
namespace CallerFocus {

void keep(QWidget *window, QWidget *fallback);

} // namespace CallerFocus
