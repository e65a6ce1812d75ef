/*
 * Base for the stay-on-top member reminder windows: subclasses supply the member condition for a
 * number of days and may react after each check of the days box. Each change of the box is checked
 * against 1 to maxDays and reset to "1" when invalid. query loads BM_KH rows matching the subclass
 * condition into the paged list with the grid's fields, keyed on BM, and shows the total count.
 * Closing empties the list, so the window is reused with no rows.
 */
#include "backoffice/masterdata/memberreminderwindow.h"

#include "core/database.h"
#include "core/datamodule.h"
#include "core/messages.h"
#include "core/pagedtablelist.h"
#include "core/ui/captionbuddies.h"
#include "core/ui/datagrid.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

MemberReminderWindow::MemberReminderWindow(TDM_CS &dm, const QString &caption, const QString &daysText,
                                           int maxDays, const QVector<GridColumn> &columns, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
    , m_dm(dm)
    , m_maxDays(maxDays)
    , m_days(new QLineEdit(this))
    , m_count(new QLineEdit(this))
    , m_query(new QPushButton(QStringLiteral("查询[&H]"), this))
    , m_exit(new QPushButton(QStringLiteral("退出[&E]"), this))
    , m_grid(new DataGrid(this))
    , m_list(new PagedTableList(this))
{
    setWindowTitle(caption);
    m_days->setObjectName(QStringLiteral("daysBox"));
    m_days->setMaximumWidth(60);
    m_count->setObjectName(QStringLiteral("countBox"));
    // The count box is output only.
    m_count->setReadOnly(true);
    m_count->setMaximumWidth(90);
    m_query->setObjectName(QStringLiteral("queryButton"));
    m_exit->setObjectName(QStringLiteral("exitButton"));
    for (QPushButton *b : {m_query, m_exit})
        b->setAutoDefault(false);

    auto *bar = new QHBoxLayout;
    bar->addWidget(m_query);
    bar->addWidget(m_exit);
    bar->addSpacing(24);
    bar->addWidget(new QLabel(QStringLiteral("查询范围："), this));
    bar->addWidget(m_days);
    bar->addWidget(new QLabel(daysText, this));
    bar->addSpacing(24);
    bar->addWidget(new QLabel(QStringLiteral("客户数量："), this));
    bar->addWidget(m_count);
    bar->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(m_grid, 1);
    CaptionBuddies::attach(this);

    m_grid->setReadOnly(true);
    m_grid->setFooterVisible(false);
    for (const GridColumn &c : columns)
        m_fields << c.field;
    m_grid->setModel(m_list, columns);
    // Said once the view has painted: the view's own fetch fails inside its paint.
    connect(
        m_list, &PagedTableList::readFailed, this, [](const QString &text) { Messages::error(text); },
        Qt::QueuedConnection);

    connect(m_query, &QPushButton::clicked, this, &MemberReminderWindow::query);
    connect(m_exit, &QPushButton::clicked, this, &QWidget::close);
    // textChanged also fires for setText, so the reset to "1" in checkDays re-enters it when the
    // text was not already "1", and daysChecked then runs twice.
    connect(m_days, &QLineEdit::textChanged, this, &MemberReminderWindow::checkDays);

    resize(860, 480);
    // With 1920x1040 available, the centre is (960, 520), so the 860x480 window goes to (530,
    // 280).
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void MemberReminderWindow::checkDays(const QString &text)
{
    const MemberReminders::DaysCheck check = MemberReminders::checkDays(text, m_maxDays);
    if (check != MemberReminders::DaysCheck::Valid) {
        Messages::plain(MemberReminders::daysMessage(check, m_maxDays));
        m_days->setText(QStringLiteral("1"));
        // Only an out-of-range value takes the focus back; other bad input is just reset.
        if (check == MemberReminders::DaysCheck::OutOfRange)
            m_days->setFocus();
    }
    daysChecked(m_days->text());
}

void MemberReminderWindow::query()
{
    int days = 1;
    // days starts at 1 as the fallback; the check's result is ignored, and the value may be
    // replaced through the pointer.
    MemberReminders::checkDays(m_days->text(), m_maxDays, &days);
    const MemberReminders::Query q = condition(days);
    try {
        m_list->load(m_dm.db(), QStringLiteral("BM_KH"), m_fields, QStringLiteral("BM"), q.condition, q.values);
    } catch (const DbError &e) {
        // A failed load is reported, and the count still shows whatever the list holds.
        Messages::error(e.text());
    }
    m_count->setText(QString::number(m_list->totalCount()));
}

void MemberReminderWindow::closeEvent(QCloseEvent *event)
{
    // Clearing on close drops the loaded rows, so the next opening starts empty until queried.
    m_list->clear();
    QWidget::closeEvent(event);
}
