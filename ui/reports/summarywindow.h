#pragma once

#include <QHash>
#include <QWidget>

#include <functional>

class DataGrid;
class QAction;
class DateBox;
class QHBoxLayout;
class QToolBar;
class QVBoxLayout;
class TDM_CS;

// What the summary reports' windows (the sales ranking, the sales performance summary, the
// purchase-sales-stock summary) share with the report pattern without being query windows: the
// tool bar whose "[&X]" letters are Alt keys, the date pickers (today when made and on first
// show), a read-only grid without footer, the placement at the top left of the main window's
// client area when first shown, and the close box with or without a minimize box.
class SummaryWindow : public QWidget
{
    Q_OBJECT
public:
    SummaryWindow(TDM_CS &dm, const QString &caption, QWidget *parent = nullptr);

    QAction *action(const QString &text) const { return m_actions.value(text); }
    QToolBar *toolBar() const { return m_toolBar; }
    DateBox *startDateBox() const { return m_start; }
    DateBox *endDateBox() const { return m_end; }
    DataGrid *grid() const { return m_grid; }
    bool closeWindow();

    // "yyyy/M/d", the short date of the window's texts.
    static QString shortDate(const QDate &day);

protected:
    QAction *addToolButton(const QString &text, const std::function<void()> &run);
    // The criteria row: `label`, the start picker, "至", the end picker; more goes after them.
    QHBoxLayout *criteriaRow(const QString &label);
    QVBoxLayout *mainLayout() const { return m_layout; }
    void setMinimizeBox(bool on) { m_minimizeBox = on; }
    // Enter moves to the next control (the report pattern); off, it has no meaning of its own.
    void setEnterMovesFocus(bool on) { m_enterMoves = on; }
    // Call at the end of the derived constructor: the grid goes last and fills the rest.
    void finishLayout();

    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    TDM_CS &m_dm;

private:
    QToolBar *m_toolBar;
    QHash<QString, QAction *> m_actions;
    DateBox *m_start;
    DateBox *m_end;
    DataGrid *m_grid;
    QVBoxLayout *m_layout;
    bool m_minimizeBox = false;
    bool m_enterMoves = true;
    bool m_shown = false;
};
