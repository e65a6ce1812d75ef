#pragma once

#include "ui/choosers/chooserdialog.h"

class ChooserList;
class QHBoxLayout;
class QLineEdit;
class QTreeWidget;
class TDM_CS;

// The goods choosers with a category tree: "保存[&S]", "导出[&O]", "退出[&E]" on top, the filter
// bar, the tree on the left and the list on the right. Every showing rebuilds the tree at the
// top-left corner of the screen, empties the filter and lists the root's goods. Double-click on
// the list or "+" anywhere picks; Enter moves to the next control; Esc closes.
class GoodsTreeChooserDialog : public ChooserDialog
{
    Q_OBJECT
public:
    QLineEdit *filterBox() const { return m_filter; }
    QTreeWidget *tree() const { return m_tree; }
    ChooserList &list() const { return *m_list; }
    // Key of the category whose goods are listed.
    QString categoryKey() const { return m_key; }

    // "保存[&S]": the list is read-only, so the transaction writes nothing. "保存成功！", or the
    // warning about duplicate codes when the database refused.
    void save();
    // "导出[&O]": saves as above, asks for the workbook's name and writes the list as it is
    // filtered, field names in the first row. A cancelled file dialog stops.
    void exportList();

protected:
    GoodsTreeChooserDialog(TDM_CS &dm, ChooserList *list, QWidget *parent);
    // Loads the list for a category key.
    virtual void loadList(const QString &key) = 0;
    // The top bar, for a chooser that adds its own control.
    QHBoxLayout *topBar() const { return m_bar; }
    // Lists the goods of `key` again; a database error leaves the list empty with its message.
    void reloadList(const QString &key);
    void showEvent(QShowEvent *event) override;

    TDM_CS &m_dm;

private:
    void rebuildTree();

    ChooserList *m_list;
    QHBoxLayout *m_bar;
    QLineEdit *m_filter;
    QTreeWidget *m_tree;
    QString m_key;
};
