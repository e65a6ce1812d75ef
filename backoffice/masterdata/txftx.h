#pragma once

#include "backoffice/masterdata/memberreminderwindow.h"

// The lost-customer reminder "客户流失提醒": members whose last purchase lies outside the last N
// days. N starts at 365 and is not stored; closing sets it to 1.
class TXFTX : public MemberReminderWindow
{
    Q_OBJECT
public:
    explicit TXFTX(TDM_CS &dm, QWidget *parent = nullptr);
    ~TXFTX() override;

    // Makes the run's instance XFTX, owned by `owner`; it runs its first query at once.
    static TXFTX *create(TDM_CS &dm, QWidget *owner);

protected:
    MemberReminders::Query condition(int days) const override;
    void closeEvent(QCloseEvent *event) override;
};

// The run's lost-customer reminder; null until start-up made it.
extern TXFTX *XFTX;
