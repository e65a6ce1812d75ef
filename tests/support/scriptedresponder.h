#pragma once

#include "core/messages.h"

#include <QList>
#include <QStringList>

// Answers every message box from a queue (default: Ok / Yes) and records each text and caption.
// Installed for its lifetime; the responder before it comes back when it goes.
class ScriptedResponder : public Messages::Responder
{
public:
    ScriptedResponder();
    ~ScriptedResponder() override;
    ScriptedResponder(const ScriptedResponder &) = delete;
    ScriptedResponder &operator=(const ScriptedResponder &) = delete;

    void enqueue(Messages::Answer answer) { m_answers.append(answer); }
    Messages::Answer show(const Messages::Message &message) override;

    const QList<Messages::Message> &messages() const { return m_messages; }
    QStringList texts() const;
    QString lastText() const { return m_messages.isEmpty() ? QString() : m_messages.last().text; }
    void clear() { m_messages.clear(); }

private:
    Messages::Responder *m_previous;
    QList<Messages::Answer> m_answers;
    QList<Messages::Message> m_messages;
};
