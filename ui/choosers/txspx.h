#pragma once

#include "ui/choosers/quickgoodschooserdialog.h"

class QAbstractItemModel;
class QuickGoodsChooserList;

// The quick goods chooser "商品选择", one per run: the goods whose code, barcode or pinyin
// contain the text typed into a document's quick entry box. The pick inserts a new line with the
// goods code at the caller's current position (ChooserTargets::goodsLines()), closes, and hands
// the focus back to the caller's entry box.
//
// The barcode label list makes a private instance over its own candidate list (useList) and
// shows it modally; a pick then only accepts, and the label list reads its own current row.
class Txspx : public QuickGoodsChooserDialog
{
    Q_OBJECT
public:
    explicit Txspx(TDM_CS &dm, QWidget *parent = nullptr);
    ~Txspx() override;

    // Makes the run's instance `xspx`, owned by `owner`.
    static Txspx *create(TDM_CS &dm, QWidget *owner);
    // A private instance owned by `owner`; not the run's instance.
    static Txspx *CreateChooser(TDM_CS &dm, QWidget *owner);

    // Lists the goods for `text`, QuickGoodsChooserCaller := tag, shows it modeless.
    void showFor(const QString &tag, const QString &text);
    // Shows the caller's own list instead of the goods list; its current row is the caller's.
    void useList(QAbstractItemModel *model);

    QuickGoodsChooserList &list() const { return *m_goods; }

protected:
    ChooserPick pickRow(int row) override;

private:
    QuickGoodsChooserList *m_goods;
};

// The run's quick goods chooser; null until start-up made it.
extern Txspx *xspx;
