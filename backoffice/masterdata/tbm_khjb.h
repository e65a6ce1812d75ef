#pragma once

#include "ui/masterdata/mastereditor.h"

// Member levels "会员级别" (TBM_KHJB): cached mode, export; a changed code resets the discount.
class TBM_KHJB : public MasterEditor
{
    Q_OBJECT
public:
    explicit TBM_KHJB(TDM_CS &dm, QWidget *parent = nullptr);
};
