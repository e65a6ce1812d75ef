#pragma once

class QApplication;

// The front counter's start: data module, login, launcher and the shared dialogs; returns when
// the launcher closes.
int runPos(QApplication &app);
