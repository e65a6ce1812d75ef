#pragma once

#include <QApplication>

// The application object of both programs. A failure that a handler let through (a database
// statement, a server that went away) is shown through the message layer instead of ending the
// program: the windows, and the unsaved document on them, stay as they were, and the next
// action goes on (a lost server connection is opened again by the database).
class GuardedApplication : public QApplication
{
public:
    GuardedApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // The text shown for an exception that reached the event loop.
    static QString failureText(const QString &reason);
};
