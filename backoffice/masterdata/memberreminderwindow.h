#pragma once

#include "core/gridcolumn.h"
#include "rules/members/memberreminders.h"

#include <QWidget>

class DataGrid;
class PagedTableList;
class QLineEdit;
class QPushButton;
class TDM_CS;

// What the birthday and lost-customer reminders share: a stay-on-top window centred on the
// screen, made once at start-up, with "查询[&H]", "退出[&E]", a box of days checked on every
// change, a read-only member count and a read-only list of members. Closing only hides it and
// empties the list.
class MemberReminderWindow : public QWidget
{
    Q_OBJECT
public:
    QLineEdit *daysBox() const { return m_days; }
    QLineEdit *countBox() const { return m_count; }
    QPushButton *queryButton() const { return m_query; }
    QPushButton *exitButton() const { return m_exit; }
    DataGrid *grid() const { return m_grid; }
    PagedTableList *list() const { return m_list; }

    // "查询[&H]": the list for the days in the box, and its member count.
    void query();

protected:
    // `daysText`: the words after the box ("天以内"); `maxDays`: the box takes 1 to maxDays.
    // The list holds the fields of `columns`.
    MemberReminderWindow(TDM_CS &dm, const QString &caption, const QString &daysText, int maxDays,
                         const QVector<GridColumn> &columns, QWidget *parent);

    // Which members the list holds for `days`.
    virtual MemberReminders::Query condition(int days) const = 0;
    // After each check of the box, its text as it stands then.
    virtual void daysChecked(const QString &) {}

    void closeEvent(QCloseEvent *event) override;

private:
    void checkDays(const QString &text);

    TDM_CS &m_dm;
    const int m_maxDays;
    QLineEdit *m_days;
    QLineEdit *m_count;
    QPushButton *m_query;
    QPushButton *m_exit;
    DataGrid *m_grid;
    QStringList m_fields;
    PagedTableList *m_list;
};
