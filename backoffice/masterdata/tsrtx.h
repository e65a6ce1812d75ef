#pragma once

#include "backoffice/masterdata/memberreminderwindow.h"

// The birthday reminder "生日提醒": members whose solar or lunar birthday falls within the next
// N days, today included. N comes from [XSD] srtxS and is written back on every change.
class TSRTX : public MemberReminderWindow
{
    Q_OBJECT
public:
    explicit TSRTX(TDM_CS &dm, QWidget *parent = nullptr);
    ~TSRTX() override;

    // Makes the run's instance SRTX, owned by `owner`; it runs its first query at once.
    static TSRTX *create(TDM_CS &dm, QWidget *owner);

protected:
    MemberReminders::Query condition(int days) const override;
    void daysChecked(const QString &text) override;
};

// The run's birthday reminder; null until start-up made it.
extern TSRTX *SRTX;
