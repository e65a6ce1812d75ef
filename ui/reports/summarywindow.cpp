/*
 * The shared frame of the summary windows. The constructor builds the tool bar, the two date
 * pickers and a read-only grid. Derived constructors add their rows to the main layout, then call
 * finishLayout, which puts the grid last and hooks Enter on each focusable child present at that
 * moment. The first show trims the MDI subwindow's boxes and fills the client area, and the event
 * filter turns Return and Enter into moving the focus.
 */
#include "ui/reports/summarywindow.h"

#include "core/ui/datagrid.h"
#include "core/ui/datebox.h"
#include "core/ui/toolbuttons.h"
#include "ui/reports/reportwindow.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QToolBar>
#include <QVBoxLayout>

SummaryWindow::SummaryWindow(TDM_CS &dm, const QString &caption, QWidget *parent)
    : QWidget(parent)
    , m_dm(dm)
    , m_toolBar(new QToolBar(this))
    , m_start(new DateBox(this))
    , m_end(new DateBox(this))
    , m_grid(new DataGrid(this))
    , m_layout(new QVBoxLayout(this))
{
    setWindowTitle(caption);
    // Closing deletes the window unless a derived class turns this off, as TYXQ does.
    setAttribute(Qt::WA_DeleteOnClose);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ReportWindow::setUpDates(m_start, m_end);
    m_grid->setReadOnly(true);
    m_grid->setFooterVisible(false);
    m_layout->setContentsMargins(4, 0, 4, 4);
    // Only the tool bar goes in here; the pickers join the layout only through criteriaRow, and
    // the grid through finishLayout.
    m_layout->addWidget(m_toolBar);
    resize(900, 520);
}

QString SummaryWindow::shortDate(const QDate &day)
{
    return ReportWindow::shortDate(day);
}

QAction *SummaryWindow::addToolButton(const QString &text, const std::function<void()> &run)
{
    QAction *a = ToolButtons::add(m_toolBar, this, text, run);
    // A second button with the same text replaces the first in the lookup that action() uses.
    m_actions.insert(text, a);
    return a;
}

QHBoxLayout *SummaryWindow::criteriaRow(const QString &label)
{
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(label, this));
    row->addWidget(m_start);
    row->addWidget(new QLabel(QStringLiteral("至"), this));
    row->addWidget(m_end);
    m_layout->addLayout(row);
    return row;
}

void SummaryWindow::finishLayout()
{
    m_layout->addWidget(m_grid, 1);
    // Only children existing at this point are filtered, so widgets added later do not get Enter
    // handling.
    for (QWidget *w : findChildren<QWidget *>())
        if (w->focusPolicy() != Qt::NoFocus)
            w->installEventFilter(this);
}

bool SummaryWindow::closeWindow()
{
    return ToolButtons::frameOf(this)->close();
}

void SummaryWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        Qt::WindowFlags flags = sub->windowFlags() & ~Qt::WindowMaximizeButtonHint;
        if (!m_minimizeBox)
            flags &= ~Qt::WindowMinimizeButtonHint;
        sub->setWindowFlags(flags);
        ReportWindow::fillArea(sub);
    }
}

bool SummaryWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (m_enterMoves && ReportWindow::isEnterKey(event)) {
        focusNextChild();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
