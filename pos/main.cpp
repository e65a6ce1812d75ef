/*
 * Starts the front counter in the Fusion style and returns its exit code.
 */
#include "pos/startup.h"

#include "core/ui/guardedapplication.h"

int main(int argc, char *argv[])
{
    GuardedApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    return runPos(app);
}
