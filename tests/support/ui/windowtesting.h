#pragma once

#include <functional>

class QString;
class QWidget;

// Windows and their modal dialogs driven offscreen.
namespace WindowTesting {

// Runs `answer` once `dialog` is on screen and active (it is shown modally after this call).
void whenShown(QWidget *dialog, std::function<void()> answer);
// Makes `w` the active window: the offscreen platform gives none back when a dialog closes.
// Says `notActive` when `w` does not become active.
void activate(QWidget *w, const char *notActive = "the window is not active");
// Types `text` over the whole of what `box` shows, as a person selecting it all and typing would;
// the focus stays in the box.
void typeOver(QWidget *box, const QString &text);

} // namespace WindowTesting
