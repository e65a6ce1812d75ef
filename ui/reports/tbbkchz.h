#pragma once

#include "rules/reports/stocksummary.h"
#include "ui/reports/summarywindow.h"

class QCheckBox;
class QComboBox;
class QProgressBar;
class SummaryModel;

// "进销存汇总表": per goods item the quantity before a date range, what came in and went out
// during it and what is left, from approved documents, for all goods or one category with its
// sub-categories. Close box only; "设计" does nothing; the print is the plain table.
class TBBKCHZ : public SummaryWindow
{
    Q_OBJECT
public:
    explicit TBBKCHZ(TDM_CS &dm, QWidget *parent = nullptr);

    QComboBox *categoryBox() const { return m_category; }
    const StockSummary &summary() const { return m_summary; }
    // Lines of the summary in the order shown.
    const QVector<int> &shownLines() const { return m_shown; }
    QString rangeStartText() const { return m_startText; }
    QString rangeEndText() const { return m_endText; }

    // "汇总[&H]": a database error is shown and ends the run.
    bool runReport();
    void exportRows();
    void printRows();
    // The page header of the print: "日期范围:" start "至" end.
    QString pageHeader() const;

private:
    void loadCategories();

    SummaryModel *m_model;
    QComboBox *m_category;
    QCheckBox *m_hideZero;
    QProgressBar *m_progress;
    StockSummary m_summary;
    QVector<int> m_shown;
    QString m_startText;
    QString m_endText;
};
