/*
 * Runs the account-set upgrade script against the data module's database and reports each script
 * line's result. The dialog opens at button height, with the list panel hidden. Start rebuilds the
 * list from the script's lines, runs the script under a wait cursor, and ticks row i from result
 * i. Ctrl+F12 is the only way to show the panel, and it enlarges the dialog to show the ticks.
 */
#include "backoffice/admin/tup.h"

#include "core/datamodule.h"
#include "core/messages.h"
#include "rules/maintenance/upgradescript.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {
// Dialog height with only the buttons showing; ScriptHeight is the height once the script panel is
// revealed.
constexpr int ButtonsHeight = 135;
constexpr int ScriptHeight = 360;
} // namespace

Tup::Tup(TDM_CS &dm, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
    , m_dm(dm)
{
    setWindowTitle(QStringLiteral("账套升级"));
    auto *start = new QPushButton(QStringLiteral("开 始"));
    auto *quit = new QPushButton(QStringLiteral("退 出"));
    // Without this, a focused push button in a QDialog becomes the default button, and Enter would
    // press it.
    start->setAutoDefault(false);
    quit->setAutoDefault(false);
    connect(start, &QPushButton::clicked, this, &Tup::start);
    connect(quit, &QPushButton::clicked, this, &QDialog::close);

    m_panel = new QWidget;
    m_list = new QListWidget;
    auto *panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(m_list);
    m_panel->hide();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(start);
    buttons->addWidget(quit);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_panel, 1);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(560, ButtonsHeight);

    auto *reveal = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F12), this);
    connect(reveal, &QShortcut::activated, this, &Tup::revealScript);
}

void Tup::showEvent(QShowEvent *event)
{
    // Each showing shrinks the dialog back to button height unless the panel has been revealed, so
    // a reopened dialog stays compact.
    QDialog::showEvent(event);
    if (!m_panel->isVisible())
        resize(width(), ButtonsHeight);
}

void Tup::revealScript()
{
    m_panel->show();
    resize(width(), ScriptHeight);
}

void Tup::start()
{
    // The list is rebuilt from the script's lines on every start, so row i matches line i; the
    // tick loop below depends on that index match.
    m_list->clear();
    for (const UpgradeScript::Line &line : UpgradeScript::lines()) {
        auto *item = new QListWidgetItem(line.text, m_list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // The script runs on the GUI thread and blocks it, so the wait cursor stays until the ticks
    // are set.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QVector<bool> ticks = UpgradeScript::run(m_dm.db());
    for (int i = 0; i < ticks.size(); ++i)
        m_list->item(i)->setCheckState(ticks.at(i) ? Qt::Checked : Qt::Unchecked);
    QApplication::restoreOverrideCursor();
    Messages::information(QStringLiteral("帐套升级成功！"), QStringLiteral("提示："));
}
