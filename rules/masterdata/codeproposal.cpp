#include "rules/masterdata/codeproposal.h"

namespace {

bool allDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Digits + 1 at the same length: a carry out of the first digit is dropped. Kept as text, so a
// code longer than any integer type still counts on.
QString plusOne(QString digits)
{
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits.at(i) != QLatin1Char('9')) {
            digits[i] = QChar(digits.at(i).unicode() + 1);
            return digits;
        }
        digits[i] = QLatin1Char('0');
    }
    return digits;
}

} // namespace

namespace CodeProposal {

QString after(const QString &last)
{
    return allDigits(last) ? plusOne(last) : QString();
}

QString afterInCategory(const QString &last, const QString &key)
{
    if (last.isEmpty())
        return {};
    if (!key.isEmpty() && last.startsWith(key, Qt::CaseInsensitive)) {
        if (last.size() == key.size())
            return last;
        const QString tail = after(last.mid(key.size()));
        return tail.isEmpty() ? QString() : key + tail;
    }
    return after(last);
}

} // namespace CodeProposal
