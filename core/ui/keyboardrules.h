#pragma once

#include <QObject>

class QDateTimeEdit;

// Keys that behave alike in every window of both programs, whoever built the box:
// - Tab and Shift+Tab in a multi-line text box move to the next or previous control; a tab
//   character is never typed into a remark;
// - Tab and Shift+Tab in a list or table move to the next or previous control; the arrows move
//   inside it (the data grid, also outside these rules, does the same; a document's line grid
//   steps through its cells first);
// - Alt+Down in a date box with a calendar opens the calendar instead of stepping the
//   year.
// Installed once on the application object at start-up.
class KeyboardRules : public QObject
{
    Q_OBJECT
public:
    static void install();
    // Opens the calendar of `box` as a click on its arrow would; false when it has none.
    static bool openCalendar(QDateTimeEdit *box);
    // Esc pressed anywhere inside `window` (an MDI child or a window of its own that is no
    // dialog) closes it with its frame, as its close box does.
    static void closeOnEscape(QWidget *window);
    // Gives the focus to the first shown control of `window` that Tab reaches, unless the focus
    // is inside it already, so its keys work as soon as it opens (Qt's own choice may be a
    // hidden box, which leaves the focus outside).
    static void focusInside(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
