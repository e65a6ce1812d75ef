#pragma once

#include "ui/choosers/quickgoodschooserdialog.h"

class QuickStockChooserList;

// The quick stock chooser "商品选择", one per run: the stock rows whose code, barcode or pinyin
// contain the text typed into a document's quick entry box. The pick inserts a new line at the
// caller's current position (ChooserTargets::goodsLines()), closes, and hands the focus back to
// the caller's entry box.
class Txspxxs : public QuickGoodsChooserDialog
{
    Q_OBJECT
public:
    explicit Txspxxs(TDM_CS &dm, QWidget *parent = nullptr);
    ~Txspxxs() override;

    // Makes the run's instance `xspxxs`, owned by `owner`.
    static Txspxxs *create(TDM_CS &dm, QWidget *owner);

    // Lists the caller's rows for `text`, QuickStockGoodsChooserCaller := tag, shows it modeless.
    void showFor(const QString &tag, const QString &text);

    QuickStockChooserList &list() const { return *m_stock; }

protected:
    ChooserPick pickRow(int row) override;
    void showEvent(QShowEvent *event) override;

private:
    QuickStockChooserList *m_stock;
};

// The run's quick stock chooser; null until start-up made it.
extern Txspxxs *xspxxs;
