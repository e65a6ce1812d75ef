/*
 * Each shown message is recorded and answered from the enqueued answers in order, with the default
 * for its buttons once the queue is empty; construction and destruction swap the process-wide
 * responder.
 */
#include "tests/support/scriptedresponder.h"

ScriptedResponder::ScriptedResponder()
    : m_previous(Messages::responder())
{
    Messages::setResponder(this);
}

ScriptedResponder::~ScriptedResponder()
{
    Messages::setResponder(m_previous);
}

Messages::Answer ScriptedResponder::show(const Messages::Message &message)
{
    m_messages.append(message);
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    return Messages::defaultAnswer(message.buttons);
}

QStringList ScriptedResponder::texts() const
{
    QStringList out;
    for (const auto &m : m_messages)
        out << m.text;
    return out;
}
