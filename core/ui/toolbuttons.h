#pragma once

#include <QString>

#include <functional>

class QAction;
class QToolBar;
class QWidget;

// The tool buttons of every window: "汇总[&H]" shows as "汇总(H)" and Alt+H runs it while the
// focus is inside `window`, so of several MDI windows only the active one answers, and a
// disabled button does nothing. Tool bars strip the "&" from the texts of their buttons, so
// without this the letters they show would do nothing.
namespace ToolButtons {

// Adds the button to `bar`. Without `run` the button does nothing yet.
QAction *add(QToolBar *bar, QWidget *window, const QString &text, const std::function<void()> &run);

// Gives an action already on a tool bar of `window` the Alt key of the letter its text shows
// ("退出(&E)" or "退出[&E]"): a key action of the window, a child of `action`, that runs it
// while it is enabled and shown and swallows the key otherwise. One without such a letter, or
// with a key already, is left alone.
void bindLetter(QAction *action, QWidget *window);

// The frame of an MDI child (the window itself outside one).
QWidget *frameOf(QWidget *window);

} // namespace ToolButtons
