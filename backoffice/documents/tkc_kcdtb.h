#pragma once

#include "rules/stock/stockdetail.h"

#include <QHash>
#include <QWidget>

#include <functional>

class DataGrid;
class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolBar;
class QTreeWidget;
class ReportModel;
class TDM_CS;

// The stock detail table "库存明细表" (TKC_KCDTB): the stock rows by goods category and quantity
// range, filtered in memory, with export, print, design, "删除零库存" and "汇总统计".
class TKC_KCDTB : public QWidget
{
    Q_OBJECT
public:
    explicit TKC_KCDTB(TDM_CS &dm, QWidget *parent = nullptr);
    ~TKC_KCDTB() override;

    QAction *action(const QString &text) const { return m_actions.value(text); }
    QTreeWidget *tree() const { return m_tree; }
    QLineEdit *filterBox() const { return m_filter; }
    QComboBox *rangeBox() const { return m_range; }
    QPushButton *summaryButton() const { return m_summary; }
    QPushButton *deleteZeroButton() const { return m_deleteZero; }
    DataGrid *grid() const { return m_grid; }
    const ReportModel &rows() const { return *m_rows; }
    // The category code of the selected node ("%" for the root).
    QString categoryKey() const { return m_categoryKey; }

    // "汇总[&H]" and every change of node or range: reads the list again, the count footer follows.
    void HZ();
    void exportRows();
    void printList();
    void designPrint();
    // "汇总统计": the stock detail summary, registered under MenuWindows::StockDetailSummaryId.
    void showSummary();
    // "删除零库存".
    void deleteZeroStock();
    bool closeWindow();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QAction *addToolButton(const QString &text, const std::function<void()> &run);
    void fillTree();
    void applyFilter();
    void showFooter();

    TDM_CS &m_dm;
    QToolBar *m_toolBar;
    QHash<QString, QAction *> m_actions;
    QTreeWidget *m_tree;
    QLineEdit *m_filter;
    QComboBox *m_range;
    QPushButton *m_summary;
    QPushButton *m_deleteZero;
    ReportModel *m_rows;
    DataGrid *m_grid;
    QString m_categoryKey;
    bool m_shown = false;
};
