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

} // namespace WindowTesting
