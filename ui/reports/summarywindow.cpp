#include "ui/reports/summarywindow.h"

#include "core/clock.h"
#include "core/ui/datagrid.h"

#include <QAction>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>
#include <QVBoxLayout>

SummaryWindow::SummaryWindow(TDM_CS &dm, const QString &caption, QWidget *parent)
    : QWidget(parent)
    , m_dm(dm)
    , m_toolBar(new QToolBar(this))
    , m_start(new QDateEdit(this))
    , m_end(new QDateEdit(this))
    , m_grid(new DataGrid(this))
    , m_layout(new QVBoxLayout(this))
{
    setWindowTitle(caption);
    setAttribute(Qt::WA_DeleteOnClose);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_start->setObjectName(QStringLiteral("DateTimePicker1"));
    m_end->setObjectName(QStringLiteral("DateTimePicker2"));
    for (QDateEdit *box : {m_start, m_end}) {
        box->setCalendarPopup(true);
        box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        box->setDate(Clock::today());
    }
    m_grid->setReadOnly(true);
    m_grid->setFooterVisible(false);
    m_layout->setContentsMargins(4, 0, 4, 4);
    m_layout->addWidget(m_toolBar);
    resize(900, 520);
}

QString SummaryWindow::shortDate(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy/M/d"));
}

QAction *SummaryWindow::addToolButton(const QString &text, const std::function<void()> &run)
{
    QString shown = text;
    shown.replace(QLatin1String("[&"), QLatin1String("(&")).replace(QLatin1Char(']'), QLatin1Char(')'));
    auto *a = m_toolBar->addAction(shown);
    const int amp = int(text.indexOf(QLatin1Char('&')));
    if (amp >= 0 && amp + 1 < text.size()) {
        a->setShortcut(QKeySequence(QStringLiteral("Alt+") + text.at(amp + 1)));
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    m_actions.insert(text, a);
    if (run)
        connect(a, &QAction::triggered, this, run);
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
    for (QWidget *w : findChildren<QWidget *>())
        if (w->focusPolicy() != Qt::NoFocus)
            w->installEventFilter(this);
}

bool SummaryWindow::closeWindow()
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        return sub->close();
    return close();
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
        sub->move(0, 0);
        // The background picture fills the client area.
        if (QMdiArea *area = sub->mdiArea())
            sub->resize(area->viewport()->width() - 6, area->viewport()->height() - 4);
    }
}

bool SummaryWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (m_enterMoves && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
