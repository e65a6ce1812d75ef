#pragma once

#include <QString>
#include <Qt>

// Keys as the window system hands them over: to the widget that has the keyboard at that moment,
// each stamped with the time it was typed, so the counter's scanner path can tell who typed it.
class StampedKeys
{
public:
    // A scanner: the characters 2 ms apart and Enter 2 ms later (without it when not `enter`).
    // Nothing waits in between.
    void scan(const QString &code, bool enter = true);
    // A person: each key 80 ms after the last, really waiting between them; Enter after the
    // text when `enter`.
    void type(const QString &text, bool enter = false);
    // One key of a person (Esc, F2, End, Enter), a while after the last.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    static constexpr int ScannerGapMs = 2;
    static constexpr int PersonGapMs = 80;

private:
    void send(int key, const QString &text, Qt::KeyboardModifiers modifiers);
    quint64 m_stamp = 1000000;
};
