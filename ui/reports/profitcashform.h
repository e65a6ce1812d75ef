#pragma once

#include <QHash>
#include <QWidget>

class QAction;
class QCheckBox;
class DateBox;
class QGroupBox;
class QLineEdit;
class TDM_CS;

// "利润、现金查询": the money documents of a date range added up into the total, the cash, the
// debt and the profit, with the figures of each kind behind "详细". An MDI child of the main
// window at the top left, 575 wide and 199 high, 500 high with the details shown.
class ProfitCashForm : public QWidget
{
    Q_OBJECT
public:
    explicit ProfitCashForm(TDM_CS &dm, QWidget *parent = nullptr);

    QAction *action(const QString &text) const { return m_actions.value(text); }
    DateBox *startDateBox() const { return m_start; }
    DateBox *endDateBox() const { return m_end; }
    QCheckBox *detailBox() const { return m_detail; }
    QGroupBox *expenseGroup() const { return m_expenseGroup; }
    QGroupBox *incomeGroup() const { return m_incomeGroup; }
    // The boxes by name: "rkd.total", "rkd.cash", "rkd.debt", "xtd.total" ... "xtd.margin",
    // "zcd.total", "zcd.cash", "fkd.cash", "thd.*", "xsd.*" with "xsd.other" (stored value, card
    // and voucher), "srd.*", "czd.*", "skd.cash", and "sum.total", "sum.cash", "sum.debt",
    // "sum.profit".
    QLineEdit *box(const QString &name) const { return m_boxes.value(name); }

    // "汇总[&H]": fills every box, or reports the failure and keeps what they showed.
    bool runReport();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *addBox(const QString &name);
    void showDetails(bool shown);

    TDM_CS &m_dm;
    QHash<QString, QAction *> m_actions;
    QHash<QString, QLineEdit *> m_boxes;
    DateBox *m_start;
    DateBox *m_end;
    QCheckBox *m_detail;
    QGroupBox *m_expenseGroup;
    QGroupBox *m_incomeGroup;
    bool m_shown = false;
};
