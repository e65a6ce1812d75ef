/*
 * Shared helpers for the report windows: naming and setting up the two date pickers, checking
 * them, the short date format, placing an MDI subwindow in its area, and recognising Return or
 * Enter key presses. Each is a free function without state of its own, called while a window is
 * built or first shown.
 */
#include "ui/reports/reportwindow.h"

#include "core/clock.h"
#include "core/ui/datebox.h"
#include "core/ui/toolbuttons.h"

#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace ReportWindow {

void setUpDates(DateBox *start, DateBox *end)
{
    start->setObjectName(QStringLiteral("DateTimePicker1"));
    end->setObjectName(QStringLiteral("DateTimePicker2"));
    for (DateBox *box : {start, end}) {
        box->setCalendarPopup(true);
        box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        box->setDate(Clock::today());
    }
}

bool checkDates(DateBox *start, DateBox *end)
{
    return start->checkDate() && end->checkDate();
}

QString shortDate(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy/M/d"));
}

void fillArea(QMdiSubWindow *sub)
{
    sub->move(0, 0);
    // The viewport's width less 6 and height less 4, e.g. a viewport of 1000×600 gives 994×596;
    // with no MDI area the window is only moved.
    if (QMdiArea *area = sub->mdiArea())
        sub->resize(area->viewport()->width() - 6, area->viewport()->height() - 4);
}

void placeFixed(QWidget *window, const QSize &size)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget())) {
        sub->setWindowFlags(sub->windowFlags() & ~Qt::WindowMaximizeButtonHint);
        sub->move(0, 0);
    }
    ToolButtons::frameOf(window)->resize(size);
}

bool isEnterKey(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace ReportWindow
