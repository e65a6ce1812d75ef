/*
 * Routes every message box through one process-wide State. Notices (information, warning, error,
 * plain) go through notify, which queues them while a holdBack level is open. Questions go
 * straight to deliver, since the caller needs their answer. deliver shortens long texts and shows
 * the message through the installed responder; with no responder it logs the message and returns
 * the buttons' default answer.
 */
#include "core/messages.h"

#include <QDebug>

namespace {

struct State
{
    Messages::Responder *responder = nullptr;
    int holdDepth = 0;
    QList<Messages::Message> held;
};

State &state()
{
    // This function-local static is created on first use and shared by every caller in the
    // process.
    static State s;
    return s;
}

Messages::Answer deliver(Messages::Message message)
{
    if (message.text.size() > Messages::MaxTextCharacters) {
        qsizetype end = Messages::MaxTextCharacters;
        // Keeps a surrogate pair whole: if the last kept unit is a high surrogate, the cut moves
        // back one, leaving 1999 units plus the ellipsis.
        if (message.text.at(end - 1).isHighSurrogate())
            --end;
        message.text = message.text.left(end) + QStringLiteral("…");
    }
    if (state().responder)
        return state().responder->show(message);
    qWarning().noquote() << message.caption << ':' << message.text;
    return Messages::defaultAnswer(message.buttons);
}

void notify(const QString &text, const QString &caption, Messages::Icon icon)
{
    Messages::Message m{text, caption, icon, Messages::Buttons::Ok};
    if (state().holdDepth > 0) {
        state().held.append(m);
        return;
    }
    deliver(m);
}

} // namespace

namespace Messages {

void setResponder(Responder *r) { state().responder = r; }
Responder *responder() { return state().responder; }

Answer defaultAnswer(Buttons buttons)
{
    return buttons == Buttons::Ok || buttons == Buttons::OkCancel ? Answer::Ok : Answer::Yes;
}

void information(const QString &text, const QString &caption) { notify(text, caption, Icon::Information); }
void warning(const QString &text, const QString &caption) { notify(text, caption, Icon::Warning); }
void error(const QString &text, const QString &caption) { notify(text, caption, Icon::Critical); }
void plain(const QString &text, const QString &caption) { notify(text, caption, Icon::None); }

Answer question(const QString &text, const QString &caption, Buttons buttons, Answer preselected)
{
    return deliver(Message{text, caption, Icon::Question, buttons, preselected});
}

Answer question(const QString &text, const QString &caption, Buttons buttons, Icon icon, Answer preselected)
{
    return deliver(Message{text, caption, icon, buttons, preselected});
}

bool confirmLoss(const QString &text, const QString &caption)
{
    // With no responder installed, YesNo defaults to Yes, so this returns true.
    return question(text, caption, Buttons::YesNo, Icon::Question, Answer::No) == Answer::Yes;
}

void holdBack()
{
    ++state().holdDepth;
}

void release()
{
    // A release with no matching holdBack does nothing. Only the release that takes the depth from
    // 1 to 0 delivers the queue; the queue is emptied before delivery, so the next hold starts
    // with an empty queue.
    if (state().holdDepth == 0 || --state().holdDepth > 0)
        return;
    const QList<Message> pending = std::exchange(state().held, {});
    for (const Message &m : pending)
        deliver(m);
}

bool heldBack()
{
    return state().holdDepth > 0;
}

} // namespace Messages
