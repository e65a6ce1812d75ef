#pragma once

class QApplication;

// The back office from start to end: single instance, data module, login, main window, event loop.
// Returns the process exit code.
int runBackOffice(QApplication &app);
