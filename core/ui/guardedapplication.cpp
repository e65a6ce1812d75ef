#include "core/ui/guardedapplication.h"

#include "core/database.h"
#include "core/messages.h"

#include <QDebug>

#include <exception>

GuardedApplication::GuardedApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

QString GuardedApplication::failureText(const QString &reason)
{
    return QStringLiteral("操作失败！") + reason;
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    // Qt's event loop cannot carry an exception on: left alone it ends the program. Whatever
    // transaction the handler had open has rolled back while the exception left it.
    QString reason;
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError &e) {
        reason = e.text();
    } catch (const std::exception &e) {
        reason = QString::fromUtf8(e.what());
    }
    qWarning().noquote() << "exception reached the event loop:" << reason;
    Messages::error(failureText(reason));
    return false;
}
