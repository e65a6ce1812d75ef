/*
 * Records which top-level window, message boxes aside, the user last pressed a key or mouse button
 * in and which one last had the focus. An application-wide event filter and a focusWindowChanged
 * connection do the recording, and followWindows hooks them up once per QApplication.
 * causingWindow reads that state to choose the box's parent, and mustStayOnTop decides whether the
 * box needs the stay-on-top flag. show fills in a QMessageBox, renames its standard buttons, runs
 * it modally and maps the pressed button back to a Messages::Answer.
 */
#include "core/ui/messagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QWindow>

#include <algorithm>

namespace {

// The window the user last pressed a key or a mouse button in, and the one that last had the
// focus, message boxes aside.
QPointer<QWidget> &inputWindow()
{
    // A QPointer clears itself when its window is destroyed, so a closed window is never handed
    // back as a dangling parent.
    static QPointer<QWidget> window;
    return window;
}
QPointer<QWidget> &focusWindow()
{
    static QPointer<QWidget> window;
    return window;
}

// Boxes are left out of both records, so a box that is open or has just closed never stands for
// the window the user works in.
bool isBox(const QWidget *window)
{
    return qobject_cast<const QMessageBox *>(window) != nullptr;
}

class InputFollower : public QObject
{
public:
    using QObject::QObject;

protected:
    // The filter sees events for every object; a press in any child widget records that child's
    // top-level window.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::KeyPress) {
            if (auto *widget = qobject_cast<QWidget *>(watched); widget && !isBox(widget->window()))
                inputWindow() = widget->window();
        }
        // Returning false lets every event go on to its receiver unchanged.
        return false;
    }
};

// The application hooked last is remembered, so repeated calls add nothing; a different
// QApplication instance gets its own filter and connection, and no QApplication means nothing is
// done.
void followWindows()
{
    static QPointer<QApplication> followed;
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app || followed == app)
        return;
    followed = app;
    // The filter is parented to the application and goes away with it.
    app->installEventFilter(new InputFollower(app));
    QObject::connect(app, &QGuiApplication::focusWindowChanged, app, [](QWindow *window) {
        if (!window)
            return;
        // Finds the widget that owns the newly focused QWindow; a box's window leaves the record
        // as it was.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->windowHandle() == window && !isBox(top))
                focusWindow() = top;
        }
    });
    // focusWindowChanged reports only later changes, so the window already active when hooking up
    // is recorded here.
    if (QWidget *active = QApplication::activeWindow(); active && !isBox(active))
        focusWindow() = active;
}

} // namespace

QtMessageResponder::QtMessageResponder()
{
    followWindows();
}

QWidget *QtMessageResponder::causingWindow()
{
    // Hooks up here as well, in case this runs before any responder was built under a
    // QApplication.
    followWindows();
    // Above an open modal dialog in any case: nothing else can be used meanwhile.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    // The window the user acted in: when a box closes, the window manager may hand the
    // activation to another window of the program first, or to none for a moment.
    if (QWidget *input = inputWindow(); input && input->isVisible())
        return input;
    // Falls back to the active window when the recorded input window is gone or hidden.
    if (QWidget *active = QApplication::activeWindow())
        return active;
    if (QWidget *focus = focusWindow(); focus && focus->isVisible())
        return focus;
    // Null makes the box a top-level window of its own.
    return nullptr;
}

bool QtMessageResponder::mustStayOnTop(const QWidget *parent)
{
    // Example: a normal parent while a shown window with WindowStaysOnTopHint is open still gives
    // true, through the scan below.
    if (parent && (parent->window()->windowFlags() & Qt::WindowStaysOnTopHint))
        return true;
    const QWidgetList tops = QApplication::topLevelWidgets();
    return std::any_of(tops.begin(), tops.end(), [](const QWidget *w) {
        return w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint) && !isBox(w);
    });
}

Messages::Answer QtMessageResponder::show(const Messages::Message &m)
{
    QWidget *parent = causingWindow();
    // The box lives on the stack for the length of the modal exec below.
    QMessageBox box(parent);
    // A transient child of its window; above the windows that stay on top as well.
    if (mustStayOnTop(parent))
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.setWindowTitle(m.caption);
    box.setText(m.text);
    switch (m.icon) {
    case Messages::Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Messages::Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Messages::Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case Messages::Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Messages::Icon::None: break;
    }
    switch (m.buttons) {
    case Messages::Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case Messages::Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case Messages::Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case Messages::Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // button() gives null for a button the chosen set lacks, so only the buttons present are
    // renamed.
    if (auto *b = box.button(QMessageBox::Ok)) b->setText(QStringLiteral("确定"));
    if (auto *b = box.button(QMessageBox::Cancel)) b->setText(QStringLiteral("取消"));
    if (auto *b = box.button(QMessageBox::Yes)) b->setText(QStringLiteral("是"));
    if (auto *b = box.button(QMessageBox::No)) b->setText(QStringLiteral("否"));
    switch (m.preselected) {
    case Messages::Answer::Yes: box.setDefaultButton(QMessageBox::Yes); break;
    case Messages::Answer::No: box.setDefaultButton(QMessageBox::No); break;
    case Messages::Answer::Cancel: box.setDefaultButton(QMessageBox::Cancel); break;
    // Ok as the preselection leaves the default button to QMessageBox's own choice.
    case Messages::Answer::Ok: break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return Messages::Answer::Yes;
    case QMessageBox::No: return Messages::Answer::No;
    case QMessageBox::Cancel: return Messages::Answer::Cancel;
    // Ok, and any result other than Yes, No or Cancel, answers Ok, except in a Yes/No/Cancel box,
    // where it counts as Cancel.
    default: return m.buttons == Messages::Buttons::YesNoCancel ? Messages::Answer::Cancel : Messages::Answer::Ok;
    }
}
