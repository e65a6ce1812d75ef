/*
 * Makes tool-bar actions from labels such as "汇总[&H]" and finds the widget a report window should
 * resize or close: its MDI subwindow when there is one, otherwise the window itself.
 */
#include "ui/reports/reportbuttons.h"

#include <QAction>
#include <QMdiSubWindow>
#include <QToolBar>

namespace ReportButtons {

QAction *add(QToolBar *bar, QWidget *window, const QString &text, const std::function<void()> &run)
{
    QString shown = text;
    // "[&H]" becomes "(&H)", so the bar shows the mnemonic in parentheses.
    shown.replace(QLatin1String("[&"), QLatin1String("(&")).replace(QLatin1Char(']'), QLatin1Char(')'));
    auto *a = bar->addAction(shown);
    const int amp = int(text.indexOf(QLatin1Char('&')));
    // The key is the character after the first '&'. A label with no '&', or one ending in '&',
    // gets no shortcut. The action is added to the window with WidgetWithChildrenShortcut, so
    // Alt+key works only inside that window.
    if (amp >= 0 && amp + 1 < text.size()) {
        a->setShortcut(QKeySequence(QStringLiteral("Alt+") + text.at(amp + 1)));
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        window->addAction(a);
    }
    // The window is the connection's context object, so the connection ends when the window is
    // destroyed.
    if (run)
        QObject::connect(a, &QAction::triggered, window, run);
    return a;
}

QWidget *frameOf(QWidget *window)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        return sub;
    return window;
}

} // namespace ReportButtons
