#pragma once

#include "rules/reports/salesperformance.h"
#include "ui/reports/summarywindow.h"

#include <QDialog>

class QPushButton;
class SummaryModel;

// "明细查询": the sales and return lines behind one handler's figures, the total row first.
class TBBTCMX : public QDialog
{
    Q_OBJECT
public:
    // Builds the whole detail before it returns; null (with the error shown) when the lines
    // cannot be read.
    static TBBTCMX *CreateForHandler(TDM_CS &dm, QWidget *owner, const QString &handler, const QDate &from,
                                     const QDate &to);

    DataGrid *grid() const { return m_grid; }
    const QVector<SalesPerformance::DetailRow> &rows() const { return m_rows; }

private:
    TBBTCMX(QVector<SalesPerformance::DetailRow> rows, QWidget *owner);

    QVector<SalesPerformance::DetailRow> m_rows;
    DataGrid *m_grid;
    SummaryModel *m_model;
};

// "销售业绩汇总表": per handler the approved sales and returns of a date range and the
// commission on them; "明细查询" opens the current handler's lines.
class Tbbxsdhz : public SummaryWindow
{
    Q_OBJECT
public:
    explicit Tbbxsdhz(TDM_CS &dm, QWidget *parent = nullptr);

    QPushButton *detailButton() const { return m_detailButton; }
    const QVector<SalesPerformance::HandlerRow> &rows() const { return m_rows; }

    // "汇总[&H]": a database error is shown and ends the run.
    bool runReport();
    // "明细查询": nothing without a current row or with an empty handler.
    void showDetail();
    void exportRows();
    void printRows();
    void designReport();

    static QString printCode() { return QStringLiteral("bb_xsd_HZ"); }

private:
    SummaryModel *m_model;
    QPushButton *m_detailButton;
    QVector<SalesPerformance::HandlerRow> m_rows;
};
