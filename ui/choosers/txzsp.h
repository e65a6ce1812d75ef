#pragma once

#include "ui/choosers/goodstreechooserdialog.h"

class GoodsTreeChooserList;

// The goods chooser "商品选择" over all goods of a category, one per run. A caller sets its tag
// and shows it modally; the pick goes to the window registered under the tag
// (ChooserTargets::goodsLines(), or goodsCodeEntries() for "tTXM").
class TXZSP : public GoodsTreeChooserDialog
{
    Q_OBJECT
public:
    explicit TXZSP(TDM_CS &dm, QWidget *parent = nullptr);
    ~TXZSP() override;

    // Makes the run's instance `XZSP`, owned by `owner`.
    static TXZSP *create(TDM_CS &dm, QWidget *owner);

    // GoodsChooserCaller := tag, then shown modally.
    int choose(const QString &tag);

protected:
    void loadList(const QString &key) override;
    ChooserPick pickRow(int row) override;

private:
    GoodsTreeChooserList *m_goods;
};

// The run's goods tree chooser; null until start-up made it.
extern TXZSP *XZSP;
