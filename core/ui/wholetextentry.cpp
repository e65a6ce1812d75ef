#include "core/ui/wholetextentry.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>

namespace {

class Selector : public QObject
{
public:
    explicit Selector(QLineEdit *box)
        : QObject(box)
        , m_box(box)
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_box)
            return false;
        switch (event->type()) {
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // Back from a menu, or back in the window to a figure the user was typing: as it was.
            if (reason == Qt::PopupFocusReason || (reason == Qt::ActiveWindowFocusReason && m_box->isModified()))
                break;
            // The click that brings the focus only brings it: placing the cursor would undo
            // the selection.
            m_clickFocus = reason == Qt::MouseFocusReason;
            // Once the box and the window's own filters have taken the focus in (they may
            // refill the box).
            QMetaObject::invokeMethod(this, [box = QPointer<QLineEdit>(m_box)] {
                if (box && box->hasFocus())
                    box->selectAll();
            }, Qt::QueuedConnection);
            break;
        }
        case QEvent::FocusOut:
            m_clickFocus = false;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            return m_clickFocus;
        case QEvent::MouseButtonRelease:
            if (m_clickFocus) {
                m_clickFocus = false;
                return true;
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QLineEdit *m_box;
    bool m_clickFocus = false;
};

} // namespace

namespace WholeTextEntry {

void install(QLineEdit *box)
{
    static const char *const Installed = "wholeTextEntry";
    if (box->property(Installed).toBool())
        return;
    box->setProperty(Installed, true);
    new Selector(box);
}

void takeFocus(QLineEdit *box)
{
    if (!box || !box->isVisible() || !box->isEnabled())
        return;
    // In a window the message box has not handed back yet this only names the focus widget;
    // coming back to it keeps the selection.
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
}

} // namespace WholeTextEntry
