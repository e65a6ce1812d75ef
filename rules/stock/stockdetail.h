#pragma once

#include "core/gridcolumn.h"
#include "rules/reports/reportrun.h"

#include <QString>
#include <QStringList>
#include <QVector>

class Database;
class TDM_CS;

// The stock detail table "库存明细表": the stock rows (KC_KCDTB) of the goods that exist, by goods
// category and quantity range, ordered by category and code; and the delete of the rows whose
// quantity is 0. No widgets.
namespace StockDetail {

// "查询范围：", in the order of its list.
enum class Range { All, NonZero, ZeroOnly };
QStringList rangeTexts(); // "全部商品", "不显示数量为零的商品", "只显示数量为零的商品"
inline constexpr Range InitialRange = Range::NonZero;

// The grid's columns in order: 商品编码 with the count footer, sums under 库存数量 and 库存金额.
QVector<GridColumn> columns();
// The fields "过滤：" searches: code, name, barcode, pinyin initials.
QStringList filterFields();

// The statement of category `categoryKey` (GoodsChooserTree::RootKey for every category; a code
// lists the categories it begins) and `range`: the shown columns, and the expiry and unit that
// print templates use; values bound.
ReportQuery query(const QString &categoryKey, Range range);
ReportResult run(Database &db, const QString &categoryKey, Range range);

// The columns the logged-in user may not see, read from the employee's row by code now: 成本均价
// without right 10, 库存金额 without right 11.
QStringList hiddenColumns(TDM_CS &dm);

// "删除零库存": deletes the stock rows whose quantity is exactly 0 (whatever their value); the
// number deleted. Throws DbError.
int deleteZeroStock(Database &db);

} // namespace StockDetail
