#pragma once

#include "rules/reports/cashreports.h"

#include <QHash>
#include <QWidget>

class DataGrid;
class JournalModel;
class QAction;
class QCheckBox;
class DateBox;
class QLineEdit;
class QRadioButton;
class TDM_CS;
struct ReportData;

// "流水账查询": every approved document that moved money over a date range, one line each with
// its income or expense, and the balances of the range, of everything before it (承上) and of
// everything after it up to today (承下). The list can be sorted by number or kind, can hide the
// lines without an amount, and is exported, printed ("bb_lsz", else as a table) and designed as
// every report window does.
class JournalForm : public QWidget
{
    Q_OBJECT
public:
    explicit JournalForm(TDM_CS &dm, QWidget *parent = nullptr);
    ~JournalForm() override;

    QAction *action(const QString &text) const { return m_actions.value(text); }
    DateBox *startDateBox() const { return m_start; }
    DateBox *endDateBox() const { return m_end; }
    QRadioButton *byNumberButton() const { return m_byNumber; }
    QRadioButton *byKindButton() const { return m_byKind; }
    QCheckBox *hideZeroBox() const { return m_hideZero; }
    DataGrid *grid() const { return m_grid; }
    // The balance boxes by report variable: "CSSR", "CSZC", "CSYE", "SR", "ZC", "YE", "CXSR",
    // "CXZC", "CXYE".
    QLineEdit *box(const QString &variable) const { return m_boxes.value(variable); }
    // The picker dates in the short date format, taken at each change and each run.
    QString startDateText() const { return m_startText; }
    QString endDateText() const { return m_endText; }
    // The numbers of the lines shown, in the order shown.
    QStringList shownNumbers() const;

    // "汇总[&H]": rebuilds the list and the nine boxes, or reports the failure and keeps them.
    bool runReport();
    // "导出[&O]", "设计[&J]", "打印[&P]".
    void exportRows();
    void designReport();
    void printReport();
    // What the template gets: the lines shown and the variables.
    ReportData reportData() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *addBox(const QString &variable);
    void takeDates();
    void showRows();

    TDM_CS &m_dm;
    QHash<QString, QAction *> m_actions;
    QHash<QString, QLineEdit *> m_boxes;
    DateBox *m_start;
    DateBox *m_end;
    QRadioButton *m_byNumber;
    QRadioButton *m_byKind;
    QCheckBox *m_hideZero;
    JournalModel *m_model;
    DataGrid *m_grid;
    CashReports::Journal m_journal;
    QString m_startText;
    QString m_endText;
    bool m_shown = false;
};
