#pragma once

#include "core/report/reportdata.h"

#include <QString>

class DataGrid;
class Database;
class QWidget;
class ReportModel;

namespace ReportPrint {

// The rows the filter leaves, without the fields this user may not see.
ReportData shownRows(const ReportModel &rows, const DataGrid &grid);

// "打印[&P]": lays `data` out with the print format of `printCode` and previews it, then says
// "打印成功". Without a format or template file the grid prints as a landscape A4 table.
void printOrTable(Database &db, const QString &printCode, ReportData data, DataGrid *grid, QWidget *window);

} // namespace ReportPrint
