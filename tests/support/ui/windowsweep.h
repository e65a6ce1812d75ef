#pragma once

#include <QList>
#include <QStringList>

class QWidget;

// What a sweep over the program's windows checks in each window it opens.
namespace WindowSweep {

// Every visible text, combo, date or number box of `window` (a disabled one is read out too)
// that a screen reader finds no name for: neither an accessible name nor a label that its
// accessibility interface reports (a label is only reported when it lies beside the box, under
// the same parent), as "window: object (class) near "label"". Grid cell editors and the line
// edits inside spin boxes are the grid's and the box's own; the line edit of an editable combo
// box takes its focus and is checked instead of the combo.
QStringList unlabelledBoxes(QWidget *window);

// Every shown data grid of `window` whose table, as a screen reader gets it, does not hold the
// grid's shown columns in screen order by their captions, as "window: heard | shown".
QStringList misreadGrids(QWidget *window);

// Every tool bar button of `window` whose text shows a letter ("新增(&A)") that Alt with that letter
// does not run while the focus is inside the window, as "window: text".
QStringList unboundLetters(QWidget *window);

// Presses the window's "退出" button (a tool bar button or a push button, "退出(E)" and "退 出"
// alike); false when it has none.
bool pressExitButton(QWidget *window);

// The visible windows of the application, dialogs included.
QList<QWidget *> visibleWindows();

} // namespace WindowSweep
