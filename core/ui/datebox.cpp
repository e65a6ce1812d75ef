#include "core/ui/datebox.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/messages.h"
#include "core/textutil.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>

#include <utility>

namespace {

const QString Format = QStringLiteral("yyyy-MM-dd");

QDate dateOf(const QString &text)
{
    static const QRegularExpression whole(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    return whole.match(text).hasMatch() ? QDate::fromString(text, Format) : QDate();
}

} // namespace

DateBox::DateBox(QWidget *parent)
    : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(Format);
    // After the box's own handling of the text, which takes a date that exists.
    connect(lineEdit(), &QLineEdit::textChanged, this, &DateBox::textTyped);
    // The date box follows the cursor section by section and puts the last date back over a text
    // that is no date whenever the cursor moves on: the text is typed as a whole instead.
    disconnect(lineEdit(), &QLineEdit::cursorPositionChanged, this, nullptr);
}

void DateBox::showDate(const QVariant &stored)
{
    if (stored.typeId() == QMetaType::QDate && !stored.toDate().isValid() && !holdsDate())
        return;
    const QDate day = Database::toDate(stored);
    setDate(day.isValid() ? day : Clock::today());
    // The date box writes its text with its signals held back.
    textTyped();
}

bool DateBox::holdsDate() const
{
    const QDate d = dateOf(text());
    return d.isValid() && d >= minimumDate() && d <= maximumDate();
}

QValidator::State DateBox::validate(QString &input, int &) const
{
    const QDate d = dateOf(input);
    if (d.isValid() && d >= minimumDate() && d <= maximumDate())
        return QValidator::Acceptable;
    // Digits and dashes being typed stay as typed; anything else is not taken.
    static const QRegularExpression typing(QStringLiteral("^[0-9-]{0,10}$"));
    return typing.match(input).hasMatch() ? QValidator::Intermediate : QValidator::Invalid;
}

void DateBox::fixup(QString &) const
{
    // A text that is no date stays as typed: it is never made into another date.
}

QDateTime DateBox::dateTimeFromText(const QString &text) const
{
    const QDate d = dateOf(text);
    return d.isValid() ? d.startOfDay() : dateTime();
}

void DateBox::keyPressEvent(QKeyEvent *event)
{
    // Typing goes into the text as it is, not section by section, so the text is what was typed.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    const bool typed = !event->text().isEmpty() && event->text().at(0).isPrint() && mods == Qt::NoModifier;
    if (typed || (mods == Qt::NoModifier && (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete))) {
        lineEdit()->event(event);
        return;
    }
    // Enter would put the last date back over a text that is no date.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !holdsDate()) {
        event->accept();
        complain();
        return;
    }
    QDateEdit::keyPressEvent(event);
}

void DateBox::focusInEvent(QFocusEvent *event)
{
    // The date box's own focus handling writes the last date over a text that is no date.
    if (holdsDate())
        QDateEdit::focusInEvent(event);
    else
        QAbstractSpinBox::focusInEvent(event);
    textTyped();
    // The whole date is replaced by what is typed.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        QTimer::singleShot(0, this, [this] {
            if (hasFocus())
                lineEdit()->selectAll();
        });
}

void DateBox::focusOutEvent(QFocusEvent *event)
{
    if (holdsDate()) {
        QDateEdit::focusOutEvent(event);
        return;
    }
    // The box's own handling would put the last date back: the typed text stays instead.
    lineEdit()->event(event);
    QWidget::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason
        && !std::exchange(m_complaining, true))
        QTimer::singleShot(0, this, &DateBox::complain);
}

bool DateBox::focusNextPrevChild(bool next)
{
    // Tab leaves the box, as from any other box: the date is one text, not three sections.
    return QAbstractSpinBox::focusNextPrevChild(next);
}

bool DateBox::checkDate()
{
    if (holdsDate())
        return true;
    // The message leaving the box queued comes next and brings the focus back.
    if (!m_complaining)
        complain();
    return false;
}

void DateBox::complain()
{
    m_complaining = false;
    textTyped();
    if (holdsDate() || !isVisible() || !isEnabled())
        return;
    Messages::information(TextUtil::InvalidDateText);
    setFocus(Qt::OtherFocusReason);
    lineEdit()->selectAll();
}

void DateBox::textTyped()
{
    const bool noDate = !holdsDate();
    if (noDate == m_showsNoDate)
        return;
    m_showsNoDate = noDate;
    // The document follows what is shown: no date while none is shown.
    emit dateChanged(noDate ? QDate() : date());
}
