#pragma once

#include <QHash>
#include <QWidget>

class QAction;
class DateBox;
class QLineEdit;
class TDM_CS;
struct ReportData;

// "现金日报表": the money each kind of document moved over a date range and the cash the range
// brought in, printed through the fixed template "现金报表打印格式.frf". An MDI child of the main
// window at the top left, 658 by 420.
class CashDayBookForm : public QWidget
{
    Q_OBJECT
public:
    explicit CashDayBookForm(TDM_CS &dm, QWidget *parent = nullptr);

    QAction *action(const QString &text) const { return m_actions.value(text); }
    DateBox *startDateBox() const { return m_start; }
    DateBox *endDateBox() const { return m_end; }
    // The boxes by report variable: "RKJE", "THJE", "XSJE", "XTJE", "SKJE", "FKJE", "QTSJE",
    // "QTFJE", "CZ" and "TZJE" (本日现金收入).
    QLineEdit *box(const QString &variable) const { return m_boxes.value(variable); }

    // The template's path: the program folder's PrintFormat\现金报表打印格式.frf.
    static QString templatePath(QString *error = nullptr);

    // "汇总[&H]": fills the ten boxes, or reports the failure and keeps what they showed.
    bool runReport();
    // "设计[&J]" and "打印[&P]".
    void designReport();
    void printReport();
    // What the template reads: the box texts and the pickers' days.
    ReportData reportData() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *addBox(const QString &variable);

    TDM_CS &m_dm;
    QHash<QString, QAction *> m_actions;
    QHash<QString, QLineEdit *> m_boxes;
    DateBox *m_start;
    DateBox *m_end;
    bool m_shown = false;
};
