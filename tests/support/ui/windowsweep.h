#pragma once

#include <QList>
#include <QSize>
#include <QStringList>

class DataGrid;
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

// Every visible list, tree or button of `window` that a screen reader finds no name for (a group
// box's title does not name what it holds), as "window: object (class) near "label"".
QStringList unnamedControls(QWidget *window);

// Every shown data grid of `window` whose table, as a screen reader gets it, does not hold the
// grid's shown columns in screen order by their captions, as "window: heard | shown".
QStringList misreadGrids(QWidget *window);

// The columns of `fields` that `grid` does not show whole at its current scroll, by caption.
QStringList columnsOutOfSight(DataGrid *grid, const QStringList &fields);

// Every tool bar button of `window` whose text shows a letter ("新增(&A)") that Alt with that letter
// does not run while the focus is inside the window, as "window: text".
QStringList unboundLetters(QWidget *window);

// Where `window` does not fit the screen of `screen` (an MDI child: its frame within the
// main window's work area `area`, with room for what it lays out; a window of its own: within
// `screen`), as "window: why".
QStringList offScreen(QWidget *window, const QSize &area, const QSize &screen);

// Every multi-line box of `window` in which Tab types a character or keeps the focus, as
// "window: object". Each box is made editable for the try and left as it was.
QStringList tabTraps(QWidget *window);

// Every list, tree or grid of `window` with rows that Tab (or Shift+Tab) does not leave for
// another control of the window, as "window: object keeps Tab". A document's line grid may step
// through its cells first, one Tab a cell.
QStringList gridTabTraps(QWidget *window);

// Presses the window's "退出" button (a tool bar button or a push button, "退出(E)" and "退 出"
// alike); false when it has none.
bool pressExitButton(QWidget *window);

// The visible windows of the application, dialogs included.
QList<QWidget *> visibleWindows();

} // namespace WindowSweep
