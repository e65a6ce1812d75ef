/*
 * Delivers synthetic key presses and releases to whichever widget has the keyboard at each key,
 * each marked spontaneous and stamped from a running millisecond counter. scan advances the stamp
 * 2 ms a character without waiting, type waits 80 ms of real time a key and advances the stamp by
 * as much, and press leaves a 1000 ms gap, so stamps tell scanner bursts from typing.
 */
#include "tests/support/ui/stampedkeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

namespace {

// Qt's key codes of ASCII characters are their upper-case codes.
int keyOf(QChar c)
{
    // Characters outside ASCII map to Key_unknown and reach the widget by their text alone.
    return c.unicode() < 128 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
}

} // namespace

void StampedKeys::scan(const QString &code, bool enter)
{
    // The 1000 ms jump sets the burst apart from earlier keys. For "AB": Shift and A at stamp s,
    // Shift and B at s+2, Enter at s+4.
    m_stamp += 1000;
    for (const QChar c : code) {
        if (c.isUpper())
            send(Qt::Key_Shift, QString(), Qt::ShiftModifier);
        send(keyOf(c), QString(c), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
        m_stamp += ScannerGapMs;
    }
    if (enter)
        send(Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier);
}

void StampedKeys::type(const QString &text, bool enter)
{
    for (const QChar c : text) {
        m_stamp += PersonGapMs;
        // Real waiting lets timers of the code under test run between keys, as they would for a
        // person.
        QTest::qWait(PersonGapMs);
        send(keyOf(c), QString(c), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
    }
    if (enter) {
        m_stamp += PersonGapMs;
        QTest::qWait(PersonGapMs);
        send(Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier);
    }
}

void StampedKeys::press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    m_stamp += 1000;
    // Only Return and Escape carry text; F2 or End send none.
    const QString text = key == Qt::Key_Return ? QStringLiteral("\r") : key == Qt::Key_Escape ? QStringLiteral("\x1b") : QString();
    send(key, text, modifiers);
}

void StampedKeys::send(int key, const QString &text, Qt::KeyboardModifiers modifiers)
{
    QWidget *target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
    if (!target) {
        qWarning("no window has the keyboard");
        return;
    }
    // Handling the press can delete the target, e.g. Enter closing a dialog; the guard then skips
    // the release.
    QPointer<QWidget> alive = target;
    // Shortcuts first, as the window system's keys go.
    if (!qt_sendShortcutOverrideEvent(target, m_stamp, key, modifiers, text)) {
        // Reached only when no shortcut took the override; the release below is sent either way.
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        press.setTimestamp(m_stamp);
        QSpontaneKeyEvent::setSpontaneous(&press);
        qApp->notify(target, &press);
    }
    if (alive) {
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        release.setTimestamp(m_stamp);
        QSpontaneKeyEvent::setSpontaneous(&release);
        qApp->notify(alive, &release);
    }
}
