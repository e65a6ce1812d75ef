#pragma once

#include "ui/choosers/goodstreechooserdialog.h"

class QCheckBox;
class StockTreeChooserList;

// The stock goods chooser "商品选择" over the stock rows (goods and batch) of a category, one
// per run, with the box "显示库存数量为零的商品" (unticked at start, kept between showings). A
// caller sets its tag and shows it modally; the pick fills the current line of the window
// registered under the tag (ChooserTargets::goodsLines()).
class TXZSP_XS : public GoodsTreeChooserDialog
{
    Q_OBJECT
public:
    explicit TXZSP_XS(TDM_CS &dm, QWidget *parent = nullptr);
    ~TXZSP_XS() override;

    // Makes the run's instance `XZSP_XS`, owned by `owner`.
    static TXZSP_XS *create(TDM_CS &dm, QWidget *owner);

    // StockGoodsChooserCaller := tag, then shown modally.
    int choose(const QString &tag);

    QCheckBox *zeroStockBox() const { return m_zero; }

protected:
    void loadList(const QString &key) override;
    ChooserPick pickRow(int row) override;

private:
    StockTreeChooserList *m_stock;
    QCheckBox *m_zero;
};

// The run's stock goods chooser; null until start-up made it.
extern TXZSP_XS *XZSP_XS;
