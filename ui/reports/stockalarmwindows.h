#pragma once

#include "rules/reports/stockalarms.h"
#include "ui/reports/summarywindow.h"

class QComboBox;
class QLineEdit;
class QRadioButton;
class QCheckBox;
class QTreeWidget;
class SummaryModel;

// "商品库存报警表": the goods whose stock has fallen below their minimum stock. The one window
// that registers itself in the main window's tab bar. Close box only; "设计" does nothing.
class TBBKCBJ : public SummaryWindow
{
    Q_OBJECT
public:
    explicit TBBKCBJ(TDM_CS &dm, QWidget *parent = nullptr);
    ~TBBKCBJ() override;

    QTreeWidget *categoryTree() const { return m_tree; }
    const QVector<StockAlarm::Line> &lines() const { return m_lines; }

    // "汇总[&H]": a database error is shown and ends the run.
    bool runReport();
    void exportRows();
    void printRows();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildTree();

    SummaryModel *m_model;
    QTreeWidget *m_tree;
    QVector<StockAlarm::Line> m_lines;
    bool m_placed = false;
};

// "有效期报警": stock batches expiring within some days, or expired. A window of its own that
// stays on top; closing only hides it (the day box then says "1" and the grid is empty).
class TYXQ : public SummaryWindow
{
    Q_OBJECT
public:
    explicit TYXQ(TDM_CS &dm, QWidget *parent = nullptr);

    QLineEdit *dayBox() const { return m_days; }
    QRadioButton *notExpiredButton() const { return m_notExpired; }
    QRadioButton *expiredButton() const { return m_expired; }
    QString todayText() const { return m_todayText; }
    QString lastDayText() const { return m_lastDayText; }
    int rowCount() const;

    // "查询[&H]": a day count that is not a whole number is reported; database errors are shown
    // and leave the grid empty.
    bool runReport();

    // The run's one window, created (and run once) on first use; shown by the menu item.
    static void showFor(TDM_CS &dm, QWidget *mainWindow);
    static TYXQ *instance();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showRows(const QVector<QVariantList> &rows);

    SummaryModel *m_model;
    QRadioButton *m_notExpired;
    QCheckBox *m_dayCheck;
    QLineEdit *m_days;
    QRadioButton *m_expired;
    QVector<QVariantList> m_rows;
    QString m_todayText;
    QString m_lastDayText;
};

// "库存明细汇总": stock quantity and value by category, other attribute or remark, opened by
// "汇总统计" of the stock detail table and closed with it.
class TBBKCDTBHZ : public SummaryWindow
{
    Q_OBJECT
public:
    explicit TBBKCDTBHZ(TDM_CS &dm, QWidget *parent = nullptr);

    QComboBox *groupingBox() const { return m_grouping; }
    StockDetailSummary::Grouping grouping() const { return m_group; }
    const QVector<StockDetailSummary::Line> &lines() const { return m_lines; }

    // The summary with the grouping kept; an empty grouping box is refused with a message.
    bool runReport();
    void exportRows();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void groupingChanged(const QString &text);
    void setCaptions(const QString &groupCaption);

    SummaryModel *m_model;
    QComboBox *m_grouping;
    StockDetailSummary::Grouping m_group = StockDetailSummary::Grouping::Category;
    QVector<StockDetailSummary::Line> m_lines;
    bool m_ranOnShow = false;
};
