#pragma once

#include "rules/reports/reportdefinition.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>

class DataGrid;
class QAction;
class QComboBox;
class DateBox;
class QLabel;
class QLineEdit;
class QToolBar;
class ReportModel;
class TDM_CS;

// The report window every query shares: the tool bar "汇总[&H]", "导出[&O]", "设计[&J]",
// "打印[&P]", "退出[&E]"; the criteria ("开单日期：" from "至" to, then the definition's combos);
// the quick filter ("过滤：", a field choice where the definition has one, the box); and the
// read-only grid whose footer counts the run's rows under column 0 and sums the marked columns
// over the rows the filter leaves. A double-click opens the row's document. In the back office
// it is an MDI child opened from the main menu; the front counter's day queries use it as a
// window of their own and open documents their own way (openDocument()).
class ReportForm : public QWidget
{
    Q_OBJECT
public:
    ReportForm(TDM_CS &dm, ReportDefinition definition, QWidget *parent = nullptr);
    ~ReportForm() override;

    const ReportDefinition &definition() const { return m_definition; }
    // Tool bar buttons by their text ("汇总[&H]").
    QAction *action(const QString &text) const { return m_actions.value(text); }
    QToolBar *toolBar() const { return m_toolBar; }
    DateBox *startDateBox() const { return m_start; }
    DateBox *endDateBox() const { return m_end; }
    QComboBox *criterionBox(int i) const { return m_criteria.value(i); }
    // The dates and the combos in one row.
    QWidget *criteriaPanel() const { return m_criteriaPanel; }
    QComboBox *fieldChoiceBox() const { return m_fieldChoice; } // null without a field choice
    QLineEdit *filterBox() const { return m_filter; }
    DataGrid *grid() const { return m_grid; }
    const ReportModel &rows() const { return *m_rows; }
    // The dates of the last run in the short date format ("2024/5/1").
    QString startDateText() const { return m_startText; }
    QString endDateText() const { return m_endText; }

    // "汇总[&H]": runs the statement and shows its rows. A failure shows its reason and an empty
    // grid counting 0 rows; answers whether the run succeeded. A today-only definition takes
    // today's date at each run, so a window left open past midnight lists the new day.
    bool runReport();
    // "导出[&O]", "设计[&J]", "打印[&P]", "退出[&E]".
    void exportRows();
    void designReport();
    void printReport();
    bool closeWindow();
    // Double-click: opens the document of the current row (an empty number without one).
    void openCurrentDocument();

protected:
    // Opens document `number`: clicks the main-menu item of its kind, then sets that window's
    // number box, which loads it. Nothing happens while the item is disabled.
    virtual void openDocument(const QString &number);
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *addToolButton(const QString &text, const std::function<void()> &run);
    void applyFilter();
    void showSums();
    void firstShow();
    void watchEnter(QWidget *w);

    TDM_CS &m_dm;
    ReportDefinition m_definition;
    QToolBar *m_toolBar;
    QHash<QString, QAction *> m_actions;
    QWidget *m_criteriaPanel;
    DateBox *m_start;
    DateBox *m_end;
    QList<QComboBox *> m_criteria;
    QComboBox *m_fieldChoice = nullptr;
    QLineEdit *m_filter;
    ReportModel *m_rows;
    DataGrid *m_grid;
    QList<int> m_summed; // grid columns whose footer is a sum
    QString m_startText;
    QString m_endText;
    bool m_hasRun = false;
    bool m_shown = false;
};
