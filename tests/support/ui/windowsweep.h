#pragma once

#include <QList>
#include <QStringList>

class QWidget;

// What a sweep over the program's windows checks in each window it opens.
namespace WindowSweep {

// Every visible, enabled text, combo, date or number box of `window` that neither a label names
// as its buddy nor carries an accessible name, as "window: object (class) near "label"". Grid cell
// editors and the line edits inside combo and spin boxes are the grid's and the box's own.
QStringList unlabelledBoxes(QWidget *window);

// The visible windows of the application, dialogs included.
QList<QWidget *> visibleWindows();

} // namespace WindowSweep
