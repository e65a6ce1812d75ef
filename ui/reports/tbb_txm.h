#pragma once

#include "core/choosertargets.h"
#include "rules/reports/labellist.h"

#include <QHash>
#include <QWidget>

#include <functional>

class DataGrid;
class LabelModel;
class QAction;
class QComboBox;
class QPushButton;
class QToolBar;
class QToolButton;
class TDM_CS;

// "条型码打印": the logged-in user's list of goods to print barcode labels for, with the number
// of labels of each, printed through the template of print code "TXM". A barcode changed in the
// list goes into the goods record at once. Unsaved edits are dropped on close without a question.
class TBB_TXM : public QWidget, public GoodsCodeEntryTarget
{
    Q_OBJECT
public:
    explicit TBB_TXM(TDM_CS &dm, QWidget *parent = nullptr);
    ~TBB_TXM() override;

    QAction *action(const QString &text) const { return m_actions.value(text); }
    DataGrid *grid() const { return m_grid; }
    QComboBox *categoryBox() const { return m_category; }
    QPushButton *takeStockButton() const { return m_takeStock; }
    QToolButton *navigatorButton(const QString &hint) const;
    const QVector<LabelLine> &lines() const;

    // The entry of a goods code into the current line (typed, or picked in the goods chooser).
    void enterGoodsCode(const QString &code) override;
    // Renumbers and writes the list; unless silent, "保存成功！". False after "保存失败！".
    bool Save(bool silent);
    void takeStock();
    void clearList();
    void printLabels();
    void designLabels();
    bool closeWindow();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QAction *addToolButton(const QString &text, const std::function<void()> &run);
    void loadCategories();
    void chooseGoods();
    void setBarcode(int row, const QString &barcode);

    TDM_CS &m_dm;
    QToolBar *m_toolBar;
    QHash<QString, QAction *> m_actions;
    QComboBox *m_category;
    QPushButton *m_takeStock;
    QHash<QString, QToolButton *> m_navigator;
    DataGrid *m_grid;
    LabelModel *m_model;
    TargetRegistration<GoodsCodeEntryTarget> m_entry;
    bool m_placed = false;
};
