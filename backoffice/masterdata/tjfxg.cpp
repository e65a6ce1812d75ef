/*
 * Points correction window for the member in PointsAdjustMember. Once built it registers itself in
 * openWindow, and newNumber, run from a timer, opens a PointsCorrection and fills both the before
 * and the after boxes with the total, redeemed and remaining points. The user edits the after
 * boxes, or sets them all to 0, and confirm hands the three texts to PointsCorrection::confirm; on
 * success the members editor shows that member's new points and the window closes. showFor reuses
 * an open window, and an event filter moves focus on Enter and maps Ctrl with keypad 0 to a menu
 * item.
 */
#include "backoffice/masterdata/tjfxg.h"

#include "backoffice/masterdata/tbm_kh.h"
#include "core/clock.h"
#include "core/decimal.h"
#include "core/messages.h"
#include "core/runvalues.h"
#include "core/ui/captionbuddies.h"
#include "core/ui/menuwindows.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A QPointer turns null when the window is deleted on close, so current() and showFor never get a
// deleted window.
QPointer<TJFXG> openWindow;

QString pointsText(double value)
{
    return Decimal::toText(value);
}

} // namespace

TJFXG::TJFXG(TDM_CS &dm, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
    , m_dm(dm)
    , m_correction(dm)
    , m_number(new QLineEdit(this))
    , m_date(new QDateEdit(this))
    , m_code(new QLineEdit(this))
    , m_name(new QLineEdit(this))
    , m_clear(new QPushButton(QStringLiteral("清空积分"), this))
    , m_confirm(new QPushButton(QStringLiteral("确 定"), this))
    , m_close(new QPushButton(QStringLiteral("退 出"), this))
{
    setObjectName(QStringLiteral("JFXG"));
    setWindowTitle(QStringLiteral("积分修改"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Each new window replaces the one registered before it.
    openWindow = this;

    m_number->setObjectName(QStringLiteral("Edit_ID"));
    // Hidden, yet it holds the number drawn by newNumber.
    m_number->setVisible(false);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // Set here and again by newNumber, so the date is the day the number was drawn.
    m_date->setDate(Clock::today());
    // The correction is dated the day it is confirmed.
    m_date->setReadOnly(true);
    m_code->setEnabled(false);
    m_name->setEnabled(false);
    m_name->setAccessibleName(QStringLiteral("客户名称"));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("日期："), this), 0, 0);
    grid->addWidget(m_date, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("客户："), this), 1, 0);
    auto *member = new QHBoxLayout;
    member->addWidget(m_code, 1);
    member->addWidget(m_name, 1);
    grid->addLayout(member, 1, 1, 1, 3);
    const QString names[3] = {QStringLiteral("总积分："), QStringLiteral("兑现积分："), QStringLiteral("剩余积分：")};
    grid->addWidget(new QLabel(QStringLiteral("修改为："), this), 2, 3);
    for (int i = 0; i < 3; ++i) {
        m_before[i] = new QLineEdit(this);
        m_before[i]->setEnabled(false);
        m_after[i] = new QLineEdit(this);
        m_after[i]->setMaxLength(20);
        for (QLineEdit *box : {m_before[i], m_after[i]})
            box->setAlignment(Qt::AlignRight);
        grid->addWidget(new QLabel(names[i], this), 3 + i, 0);
        grid->addWidget(m_before[i], 3 + i, 1);
        grid->addWidget(new QLabel(names[i], this), 3 + i, 2);
        grid->addWidget(m_after[i], 3 + i, 3);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {m_clear, m_confirm, m_close}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_number);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    CaptionBuddies::attach(this);

    // The date and the after boxes are watched for Enter, the window itself for the menu key
    // combination.
    for (QWidget *w : std::initializer_list<QWidget *>{m_date, m_after[0], m_after[1], m_after[2]})
        w->installEventFilter(this);
    installEventFilter(this);

    connect(m_clear, &QPushButton::clicked, this, &TJFXG::clearPoints);
    connect(m_confirm, &QPushButton::clicked, this, &TJFXG::confirm);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);

    adjustSize();
    // At least 420 pixels wide, centred on the primary screen's available area.
    resize(qMax(width(), 420), height());
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // The number is drawn once the window stands.
    QTimer::singleShot(1, this, &TJFXG::newNumber);
}

TJFXG::~TJFXG() = default;

TJFXG *TJFXG::current()
{
    return openWindow;
}

void TJFXG::showFor(MainMenuHost &host)
{
    TJFXG *w = openWindow;
    if (!w)
        w = new TJFXG(host.dataModule(), host.mainWindow());
    w->show();
    w->raise();
    w->activateWindow();
}

void TJFXG::newNumber()
{
    // If opening fails the reason is shown and only the member code box is filled; the point boxes
    // stay empty.
    const RuleOutcome opened = m_correction.open(PointsAdjustMember);
    if (!opened.isDone()) {
        opened.showFailure(QStringLiteral("提示"));
        m_code->setText(PointsAdjustMember);
        return;
    }
    m_number->setText(m_correction.number());
    m_date->setDate(Clock::today());
    m_code->setText(m_correction.memberCode());
    m_name->setText(m_correction.memberName());
    const MemberAccount::Points &p = m_correction.before();
    // Same order as the captions: total, redeemed, remaining; the after boxes start equal to the
    // before boxes.
    const double values[3] = {p.total, p.redeemed, p.remaining};
    for (int i = 0; i < 3; ++i) {
        m_before[i]->setText(pointsText(values[i]));
        m_after[i]->setText(pointsText(values[i]));
    }
    m_confirm->setFocus();
}

void TJFXG::clearPoints()
{
    // All three at 0 is balanced, as 0 - 0 = 0.
    for (QLineEdit *box : m_after)
        box->setText(QStringLiteral("0"));
}

void TJFXG::confirm()
{
    // Per its message, Unbalanced means total minus redeemed is not remaining: 100, 30, 70 passes
    // while 100, 30, 60 is refused and the window stays open.
    switch (m_correction.confirm(m_after[0]->text(), m_after[1]->text(), m_after[2]->text())) {
    case PointsCorrection::Outcome::Unbalanced:
        Messages::information(QStringLiteral("总积分减去兑现积分应该等于剩余积分！"), QStringLiteral("提示："));
        return;
    case PointsCorrection::Outcome::Failed:
        Messages::information(QStringLiteral("修改失败！") + m_correction.failureText(), QStringLiteral("提示"));
        return;
    case PointsCorrection::Outcome::Done:
        break;
    }
    // The members editor shows the new points of this member only; its unsaved edits stay.
    if (MainMenuHost *host = MainMenuHost::instance()) {
        // Only when the host gives back a TBM_KH for "CD_KH" is that member's row refreshed.
        if (auto *editor = qobject_cast<TBM_KH *>(host->openWindow(QStringLiteral("CD_KH"))))
            editor->refreshMemberPoints(m_correction.memberCode());
    }
    Messages::information(QStringLiteral("修改成功！"), QStringLiteral("提示："));
    close();
}

bool TJFXG::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Both Ctrl and the keypad modifier are needed; the key is taken even when there is no
        // menu host.
        if (key->key() == Qt::Key_0 && (key->modifiers() & Qt::ControlModifier)
            && (key->modifiers() & Qt::KeypadModifier)) {
            if (MainMenuHost *host = MainMenuHost::instance())
                host->clickMenuItem(QStringLiteral("CD_KCMX"));
            return true;
        }
        // Enter in a watched box moves to the next field; Enter arriving at the window itself goes
        // on to the base handling.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && watched != this) {
            focusNextChild();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
