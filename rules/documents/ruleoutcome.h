#pragma once

#include "core/database.h"
#include "core/messages.h"

#include <QString>

// What a rule's step came to: done, refused with its text, or failed with the database's reason.
// A failed read is never taken for "not found", zero or empty.
struct RuleOutcome
{
    enum class Kind { Done, Refused, Failed };
    Kind kind = Kind::Done;
    QString text; // what the user is told; empty when done

    bool isDone() const { return kind == Kind::Done; }
    explicit operator bool() const { return isDone(); }
    bool isFailed() const { return kind == Kind::Failed; }

    static RuleOutcome done() { return {}; }
    static RuleOutcome refused(const QString &text) { return {Kind::Refused, text}; }
    // "读取数据失败！" followed by the database's reason, as a failed save says "保存失败！" + reason.
    static RuleOutcome readFailed(const DbError &error) { return {Kind::Failed, readFailedText(error)}; }
    static QString readFailedText(const DbError &error) { return QStringLiteral("读取数据失败！") + error.text(); }

    // Shows a failure as an error; a refusal and a success are the caller's to word.
    void showFailure(const QString &caption = Messages::DefaultCaption) const
    {
        if (isFailed())
            Messages::error(text, caption);
    }
};
