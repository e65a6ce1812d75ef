#pragma once

#include "rules/reports/salesranking.h"
#include "ui/reports/summarywindow.h"

class QRadioButton;
class SummaryModel;

// "商品销售排行": the approved sales of a date range per goods item, ranked by quantity, amount
// or profit when one of the three choices becomes selected. Close box only; Enter has no
// meaning of its own; the print is always the plain table and "设计" does nothing.
class Tbbxsdmxtj : public SummaryWindow
{
    Q_OBJECT
public:
    explicit Tbbxsdmxtj(TDM_CS &dm, QWidget *parent = nullptr);

    QRadioButton *rankingChoice(SalesRanking::By by) const;
    const QVector<SalesRanking::Row> &rows() const { return m_rows; }
    QString startDateText() const { return m_startText; }
    QString endDateText() const { return m_endText; }

    // "汇总[&H]": a database error is shown and ends the run.
    bool runReport();
    void rankBy(SalesRanking::By by);
    void exportRows();
    void printRows();

private:
    void showRows();

    SummaryModel *m_model;
    QRadioButton *m_choices[3];
    QVector<SalesRanking::Row> m_rows;
    QString m_startText;
    QString m_endText;
};
