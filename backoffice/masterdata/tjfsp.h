#pragma once

#include "ui/masterdata/mastereditor.h"

// The points goods editor "积分兑换商品" (TJFSP): BM_JFSP in direct mode.
class TJFSP : public MasterEditor
{
    Q_OBJECT
public:
    explicit TJFSP(TDM_CS &dm, QWidget *parent = nullptr);

    // The columns of the points goods, shared with their chooser.
    static QVector<GridColumn> columns();
};
