#include "core/ui/messagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWindow>

#include <algorithm>

namespace {

// The window the user worked in last, message boxes aside.
QPointer<QWidget> &lastWindow()
{
    static QPointer<QWidget> window;
    return window;
}

void followActiveWindows()
{
    static QPointer<QApplication> followed;
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app || followed == app)
        return;
    followed = app;
    QObject::connect(app, &QGuiApplication::focusWindowChanged, app, [](QWindow *window) {
        if (!window)
            return;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->windowHandle() == window && !qobject_cast<QMessageBox *>(top))
                lastWindow() = top;
        }
    });
    if (QWidget *active = QApplication::activeWindow())
        lastWindow() = active;
}

} // namespace

QtMessageResponder::QtMessageResponder()
{
    followActiveWindows();
}

QWidget *QtMessageResponder::causingWindow()
{
    followActiveWindows();
    if (QWidget *active = QApplication::activeWindow())
        return active;
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget *last = lastWindow(); last && last->isVisible())
        return last;
    return nullptr;
}

bool QtMessageResponder::mustStayOnTop(const QWidget *parent)
{
    if (parent && (parent->window()->windowFlags() & Qt::WindowStaysOnTopHint))
        return true;
    const QWidgetList tops = QApplication::topLevelWidgets();
    return std::any_of(tops.begin(), tops.end(), [](const QWidget *w) {
        return w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint) && !qobject_cast<const QMessageBox *>(w);
    });
}

Messages::Answer QtMessageResponder::show(const Messages::Message &m)
{
    QWidget *parent = causingWindow();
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
    if (auto *b = box.button(QMessageBox::Ok)) b->setText(QStringLiteral("确定"));
    if (auto *b = box.button(QMessageBox::Cancel)) b->setText(QStringLiteral("取消"));
    if (auto *b = box.button(QMessageBox::Yes)) b->setText(QStringLiteral("是"));
    if (auto *b = box.button(QMessageBox::No)) b->setText(QStringLiteral("否"));
    switch (m.preselected) {
    case Messages::Answer::Yes: box.setDefaultButton(QMessageBox::Yes); break;
    case Messages::Answer::No: box.setDefaultButton(QMessageBox::No); break;
    case Messages::Answer::Cancel: box.setDefaultButton(QMessageBox::Cancel); break;
    case Messages::Answer::Ok: break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return Messages::Answer::Yes;
    case QMessageBox::No: return Messages::Answer::No;
    case QMessageBox::Cancel: return Messages::Answer::Cancel;
    default: return m.buttons == Messages::Buttons::YesNoCancel ? Messages::Answer::Cancel : Messages::Answer::Ok;
    }
}
