#include "core/ui/keyboardrules.h"

#include "core/ui/toolbuttons.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextEdit>

void KeyboardRules::install()
{
    static QPointer<KeyboardRules> installed;
    if (installed || !qApp)
        return;
    installed = new KeyboardRules(qApp);
    qApp->installEventFilter(installed);
}

bool KeyboardRules::openCalendar(QDateTimeEdit *box)
{
    if (!box || !box->calendarPopup() || box->isReadOnly() || !box->isEnabled())
        return false;
    // A date box with a calendar draws itself as a combo box; its arrow is where the calendar
    // opens, and Qt offers no other way in.
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    const QRect arrow = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, box);
    if (!arrow.isValid())
        return false;
    const QPointF at = arrow.center();
    QMouseEvent press(QEvent::MouseButtonPress, at, box->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &press);
    return true;
}

void KeyboardRules::closeOnEscape(QWidget *window)
{
    auto *close = new QAction(window);
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    close->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    window->addAction(close);
    connect(close, &QAction::triggered, window, [window] { ToolButtons::frameOf(window)->close(); });
}

void KeyboardRules::focusInside(QWidget *window)
{
    if (!window || !window->isVisible())
        return;
    if (QWidget *focused = QApplication::focusWidget(); focused && window->isAncestorOf(focused))
        return;
    // The focus chain runs through the whole top-level window: only this one's part counts.
    QWidget *w = window->nextInFocusChain();
    for (int guard = 0; w && w != window && guard < 10000; w = w->nextInFocusChain(), ++guard) {
        if (window->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

bool KeyboardRules::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Polish:
        if (auto *plain = qobject_cast<QPlainTextEdit *>(watched))
            plain->setTabChangesFocus(true);
        else if (auto *rich = qobject_cast<QTextEdit *>(watched))
            rich->setTabChangesFocus(true);
        // A list or table is left by Tab, not walked cell by cell (the data grid decides this for
        // itself, see DataGrid::setTabStepsCells).
        else if (auto *view = qobject_cast<QAbstractItemView *>(watched))
            view->setTabKeyNavigation(false);
        break;
    case QEvent::KeyPress: {
        auto *box = qobject_cast<QDateTimeEdit *>(watched);
        if (!box || !box->calendarPopup())
            break;
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Down && mods == Qt::AltModifier && openCalendar(box))
            return true;
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
