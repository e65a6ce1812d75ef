/*
 * Creates the Qt application, sets the Fusion style and runs the back office until it exits.
 */
#include "backoffice/shell/startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    return runBackOffice(app);
}
