#pragma once

#include "ui/masterdata/mastereditor.h"

// Employees "员工资料" (TBM_YG): direct mode; the administrator is never listed.
class TBM_YG : public MasterEditor
{
    Q_OBJECT
public:
    explicit TBM_YG(TDM_CS &dm, QWidget *parent = nullptr);
};
