/*
 * Keeper, one event filter on the whole application, watches Show and Hide of each dialog-type
 * top-level window that is not itself kept. On Show it records which kept window called the dialog
 * and makes that window the dialog's transient parent; on the program's own Hide it notes the
 * caller in m_returning and queues giveBack, which raises and activates the caller and focuses its
 * last focus widget or its fallback. CallerFocus::keep registers a window with its fallback, and
 * the entry is dropped when the window is destroyed.
 */
#include "core/ui/callerfocus.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>

namespace {

// Somewhere a typed barcode or amount lands.
bool takesTyping(const QWidget *w)
{
    if (!w || !w->isVisible() || !w->isEnabled())
        return false;
    if (const auto *e = qobject_cast<const QLineEdit *>(w))
        return !e->isReadOnly();
    if (const auto *e = qobject_cast<const QPlainTextEdit *>(w))
        return !e->isReadOnly();
    if (const auto *e = qobject_cast<const QTextEdit *>(w))
        return !e->isReadOnly();
    if (const auto *e = qobject_cast<const QAbstractSpinBox *>(w))
        return !e->isReadOnly();
    if (const auto *e = qobject_cast<const QComboBox *>(w))
        return e->isEditable();
    return false;
}

bool isDialogWindow(const QWidget *w)
{
    if (!w->isWindow())
        return false;
    switch (w->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
        return true;
    default:
        return false; // menus, pop-ups, tool tips, splash screens
    }
}

class Keeper : public QObject
{
public:
    static Keeper &instance()
    {
        // Made on the first keep(), parented to the application so it is deleted with it; its
        // constructor installs the filter.
        static auto *keeper = new Keeper(qApp);
        return *keeper;
    }

    void keep(QWidget *window, QWidget *fallback)
    {
        m_fallbacks.insert(window, fallback);
        connect(window, &QObject::destroyed, this, [this, window] { m_fallbacks.remove(window); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            // Kept windows are skipped, so a main window showing and hiding never registers as a
            // dialog.
            if (isDialogWindow(w) && !m_fallbacks.contains(w)) {
                // Any Show counts, but only a Hide the program made: a spontaneous one, as a
                // minimise sends, is no closing.
                if (event->type() == QEvent::Show)
                    shown(w);
                else if (!event->spontaneous())
                    hidden(w);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    explicit Keeper(QObject *parent)
        : QObject(parent)
    {
        qApp->installEventFilter(this);
    }

    bool isKept(const QWidget *w) const { return w && m_fallbacks.contains(const_cast<QWidget *>(w)); }

    void shown(QWidget *dialog)
    {
        QWidget *active = QApplication::activeWindow();
        QWidget *caller = nullptr;
        // A dialog shown while another tracked dialog is active finds no caller and stays that
        // dialog's own child.
        if (isKept(active))
            caller = active;
        else if (!active || !m_callers.contains(active))
            // Nothing active (a dialog just closed) or the launcher: the window whose dialog
            // closed last is still the one being worked in.
            caller = m_returning;
        if (!caller || !caller->isVisible())
            return;
        m_callers.insert(dialog, caller);
        // A native window may not exist yet; the parent is set only when both exist and they
        // differ.
        if (dialog->windowHandle() && caller->windowHandle() && dialog->windowHandle() != caller->windowHandle())
            dialog->windowHandle()->setTransientParent(caller->windowHandle());
    }

    void hidden(QWidget *dialog)
    {
        // take() drops the entry, so a repeated Hide does nothing; the QPointer is null if the
        // caller was deleted meanwhile.
        const QPointer<QWidget> caller = m_callers.take(dialog);
        if (!caller || !caller->isVisible())
            return;
        // Kept until giveBack runs, so a dialog shown while nothing is active still finds its
        // caller.
        m_returning = caller;
        // After the caller has done what the dialog's answer asks (its focus moves included).
        QMetaObject::invokeMethod(this, [this, caller] { giveBack(caller); }, Qt::QueuedConnection);
    }

    void giveBack(QWidget *caller)
    {
        if (!caller || !caller->isVisible() || !isKept(caller))
            return;
        // Another dialog of the caller is up now: its closing gives back.
        if (QApplication::activeModalWidget())
            return;
        QWidget *active = QApplication::activeWindow();
        if (active && active != caller && m_callers.contains(active) && active->isVisible())
            return;
        m_returning = nullptr;
        QWidget *target = caller->focusWidget();
        // A focus widget that takes no typing, a button say, yields to the fallback when that is
        // shown and enabled.
        if (!takesTyping(target)) {
            QWidget *fallback = m_fallbacks.value(caller);
            if (fallback && fallback->isVisible() && fallback->isEnabled())
                target = fallback;
        }
        // Also when it reads as active already: the platform may still be taking the
        // activation away with the closed dialog.
        caller->raise();
        caller->activateWindow();
        if (target && target != QApplication::focusWidget())
            target->setFocus(Qt::ActiveWindowFocusReason);
    }

    // Each kept window to its fallback; raw keys, guarded values.
    QHash<QWidget *, QPointer<QWidget>> m_fallbacks;
    // Each tracked dialog to the kept window that called it.
    QHash<QWidget *, QPointer<QWidget>> m_callers;
    QPointer<QWidget> m_returning;
};

} // namespace

namespace CallerFocus {

void keep(QWidget *window, QWidget *fallback)
{
    Keeper::instance().keep(window, fallback);
}

} // namespace CallerFocus
