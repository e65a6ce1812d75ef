#pragma once

#include <QSize>
#include <QVector>

class DataGrid;
class QString;
class QWidget;
class TDM_CS;
struct GridColumn;

// What the back office's sale and return windows share of their layout.
namespace SalesFormLayout {

// The line columns; the margin column's caption is the window's.
QVector<GridColumn> lineColumns(const QString &marginCaption);
// The main window's client area, less the frame's border.
QSize fillingSize();
// On the first show in a frame: activating the frame brings the window's tab forward.
// `hooked` remembers that it was done.
void followMdiTab(QWidget *form, bool &hooked);
// Cost and margin by the login's rights.
void showCostColumns(DataGrid *grid, TDM_CS &dm);

} // namespace SalesFormLayout
