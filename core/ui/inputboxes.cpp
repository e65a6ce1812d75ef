/*
 * Sends each input box through a replaceable handler kept in a function-local static, or through
 * Qt's text dialog while the handler is empty; a cancelled answer always comes back as an empty
 * string.
 */
#include "core/ui/inputboxes.h"

#include <QInputDialog>

namespace InputBoxes {

namespace {
Handler &handler()
{
    static Handler h;
    return h;
}
} // namespace

QString ask(QWidget *parent, const QString &caption, const QString &prompt, const QString &text, bool *ok)
{
    bool accepted = false;
    const QString answer = handler() ? handler()(caption, prompt, text, &accepted)
                                     : QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, text, &accepted);
    if (ok)
        *ok = accepted;
    return accepted ? answer : QString();
}

void setHandler(Handler h) { handler() = std::move(h); }

} // namespace InputBoxes
