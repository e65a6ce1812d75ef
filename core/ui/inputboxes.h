#pragma once

#include <QString>

#include <functional>

class QWidget;

// Input boxes ("InputBox") go through here so tests can answer them.
namespace InputBoxes {

// The typed text; `ok` false (and an empty text) when the box was cancelled.
QString ask(QWidget *parent, const QString &caption, const QString &prompt, const QString &text = {},
            bool *ok = nullptr);

// (caption, prompt, starting text, ok) -> the typed text.
using Handler = std::function<QString(const QString &, const QString &, const QString &, bool *)>;
void setHandler(Handler handler); // empty handler: the real box again

} // namespace InputBoxes
