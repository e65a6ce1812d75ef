#pragma once

#include <QString>

class QDate;
class DateBox;
class QEvent;
class QMdiSubWindow;
class QSize;
class QWidget;

// What the report windows do alike, apart from their tool buttons (core/ui/toolbuttons.h).
namespace ReportWindow {

// The "from" and "to" pickers: calendar, "yyyy-MM-dd", today; named DateTimePicker1 and 2.
void setUpDates(DateBox *start, DateBox *end);

// Before anything runs on the range: true when both pickers show a date that exists; otherwise
// "请输入正确的日期！" and the focus in the first that does not, so nothing runs on another range.
bool checkDates(DateBox *start, DateBox *end);

// A date in the short format the templates and captions use ("2024/5/1").
QString shortDate(const QDate &day);

// Top left of the client area, the background picture's size less 6 and 4.
void fillArea(QMdiSubWindow *sub);

// A window of fixed figures: at the top left of the client area without a maximise box; its
// frame (the window itself outside the MDI area) gets `size`.
void placeFixed(QWidget *window, const QSize &size);

// Return or Enter pressed: in the report windows it moves on and does nothing else.
bool isEnterKey(const QEvent *event);

} // namespace ReportWindow
