#pragma once

#include <QString>

#include <functional>

class QAction;
class QToolBar;
class QWidget;

namespace ReportButtons {

// A tool button of a report window: "汇总[&H]" shows as "汇总(&H)" and Alt+H runs it while the
// window has the focus. Without `run` the button does nothing yet.
QAction *add(QToolBar *bar, QWidget *window, const QString &text, const std::function<void()> &run);

// The frame of an MDI child (the window itself outside one).
QWidget *frameOf(QWidget *window);

} // namespace ReportButtons
