#include "core/ui/toolbuttons.h"

#include <QAction>
#include <QMdiSubWindow>
#include <QToolBar>

namespace ToolButtons {

QAction *add(QToolBar *bar, QWidget *window, const QString &text, const std::function<void()> &run)
{
    QString shown = text;
    shown.replace(QLatin1String("[&"), QLatin1String("(&")).replace(QLatin1Char(']'), QLatin1Char(')'));
    auto *a = bar->addAction(shown);
    bindLetter(a, window);
    if (run)
        QObject::connect(a, &QAction::triggered, window, run);
    return a;
}

void bindLetter(QAction *action, QWidget *window)
{
    const QString text = action->text();
    const int amp = int(text.indexOf(QLatin1Char('&')));
    if (amp < 0 || amp + 1 >= text.size() || !text.at(amp + 1).isLetterOrNumber() || !action->shortcut().isEmpty())
        return;
    // The key stays with the window while the button is disabled, so the letter is not typed
    // into the box that has the focus either.
    auto *key = new QAction(action);
    key->setShortcut(QKeySequence(QStringLiteral("Alt+") + text.at(amp + 1).toUpper()));
    key->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    window->addAction(key);
    QObject::connect(key, &QAction::triggered, action, [action] {
        if (action->isEnabled() && action->isVisible())
            action->trigger();
    });
}

QWidget *frameOf(QWidget *window)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        return sub;
    return window;
}

} // namespace ToolButtons
