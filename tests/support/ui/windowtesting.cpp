#include "tests/support/ui/windowtesting.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace WindowTesting {

void whenShown(QWidget *dialog, std::function<void()> answer)
{
    auto *timer = new QTimer(dialog);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, dialog, [timer, dialog, answer = std::move(answer)] {
        // Keys typed by `answer` go to the focus widget, which is the dialog's only once it is active.
        if (!dialog->isVisible() || !dialog->isActiveWindow())
            return;
        timer->stop();
        timer->deleteLater();
        answer();
    });
    timer->start();
}

void activate(QWidget *w, const char *notActive)
{
    QApplication::setActiveWindow(w);
    if (!QTest::qWaitForWindowActive(w))
        qWarning("%s", notActive);
}

void typeOver(QWidget *box, const QString &text)
{
    box->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    // Key by key with its text, so that a date's own characters (年, 月, 日) are typed too.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::KeyAction::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace WindowTesting
