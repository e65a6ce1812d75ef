#pragma once

#include "ui/masterdata/mastereditor.h"

// Income and expense items "收支项目资料" (TBMXM): cached mode; 支出 ticked is an expense item.
class TBMXM : public MasterEditor
{
    Q_OBJECT
public:
    explicit TBMXM(TDM_CS &dm, QWidget *parent = nullptr);
};
