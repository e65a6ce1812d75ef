#pragma once

#include "ui/masterdata/mastereditor.h"

class GoodsTable;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The goods master "商品资料" (TFormSP): the goods of the category chosen in the tree, in direct
// mode, with new codes per category, the barcode library, the delete guard, the row copy and
// paste, clearing every goods row, printing and the goods picture window.
class TFormSP : public MasterEditor
{
    Q_OBJECT
public:
    explicit TFormSP(TDM_CS &dm, QWidget *parent = nullptr);

    GoodsTable &goods() const;
    QTreeWidget *categoryTree() const { return m_tree; }
    QLineEdit *countBox() const { return m_count; }
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *pasteButton() const { return m_paste; }
    QPushButton *clearButton() const { return m_clear; }

    // The tree's node of `key` ("%": the root) is selected, which lists its goods.
    bool selectCategory(const QString &key);
    // "整行复制" and "整行粘贴".
    void copyRow();
    void pasteRow();
    // "清空商品资料（注：操作前请先备份！）", for holders of right 13.
    void clearGoods();
    // "根据条形码识别商品".
    void recogniseBarcodes();
    // "打印[&P]": the list as a table, A4 portrait.
    void printList();
    // A double-click on the grid: the picture of the goods under the cursor.
    void showPicture(int sourceRow);

protected:
    void startNewRow(int sourceRow, const QString &lastCode, bool wasChanged) override;

private:
    void buildTree();
    void categoryChosen(QTreeWidgetItem *item, QTreeWidgetItem *previous);
    void pictureStored(const QString &goodsCode, const QString &caller);

    QTreeWidget *m_tree;
    QLineEdit *m_count;
    QPushButton *m_copy;
    QPushButton *m_paste;
    QPushButton *m_clear;
    QString m_copiedCode;
};
