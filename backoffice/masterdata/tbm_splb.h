#pragma once

#include "ui/masterdata/mastereditor.h"

// Goods categories "商品类别" (TBM_SPLB): direct mode, and "统一修改积分规则".
class TBM_SPLB : public MasterEditor
{
    Q_OBJECT
public:
    explicit TBM_SPLB(TDM_CS &dm, QWidget *parent = nullptr);

    // "统一修改积分规则": goods take the points rule of their stored category.
    void applyPointRules();
};
