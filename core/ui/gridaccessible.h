#pragma once

class GridView;
class QModelIndex;

// What a screen reader is told about a data grid pane: a table of the columns shown on the
// screen, in screen order, titled by their captions ("Top|Sub" read as "Top Sub"), with the
// rows of the model and each cell's text as the grid displays it. The hidden fields of the
// model never appear. The scrolling pane's table starts with the frozen pane's columns, so a
// row is read whole there; the frozen pane's own table holds only its columns.
namespace GridAccessible {

// Makes readers ask this file for every grid pane (once per program).
void install();

// The child of the pane's table that stands for `index`; -1 when the pane does not show it.
int childIndex(GridView *view, const QModelIndex &index);

} // namespace GridAccessible
