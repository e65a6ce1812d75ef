/*
 * Builds the initialisation dialog and runs Initialisation::run on the data module's database, for
 * either documents only or all data, after a confirmation that defaults to no. Failures reported
 * as DbError are shown with their text; otherwise a success message follows.
 */
#include "backoffice/admin/tcsh.h"

#include "core/datamodule.h"
#include "core/messages.h"
#include "rules/maintenance/initialisation.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TCSH::TCSH(TDM_CS &dm, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint)
    , m_dm(dm)
{
    setWindowTitle(QStringLiteral("帐套初始化"));
    auto *warning = new QLabel(QStringLiteral("初始化前请先备份好，以免数据丢失！"));
    QFont bold = warning->font();
    bold.setBold(true);
    warning->setFont(bold);
    warning->setStyleSheet(QStringLiteral("color: #c00000;"));
    m_documents = new QPushButton(QStringLiteral("初 始 化 业 务 单 据"));
    m_everything = new QPushButton(QStringLiteral("初始化所有数据（包括业务单据和基础资料）"));
    auto *quit = new QPushButton(QStringLiteral("退 出"));
    // With no auto-default button, Enter in the dialog presses none of the three, so a stray key
    // cannot start an initialisation.
    for (QPushButton *b : {m_documents, m_everything, quit})
        b->setAutoDefault(false);
    connect(m_documents, &QPushButton::clicked, this, [this] { initialise(false); });
    connect(m_everything, &QPushButton::clicked, this, [this] { initialise(true); });
    connect(quit, &QPushButton::clicked, this, &QDialog::close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(warning, 0, Qt::AlignHCenter);
    layout->addWidget(m_documents);
    layout->addWidget(m_everything);
    layout->addWidget(quit);
    // The size is fixed at the layout's preferred size, but never smaller than 360 by 170.
    setFixedSize(sizeHint().expandedTo(QSize(360, 170)));
}

void TCSH::initialise(bool everything)
{
    // One key must not wipe the shop's data: asked first, Enter answers "否".
    const QString ask = everything ? QStringLiteral("您确信要初始化所有数据（包括业务单据和基础资料）吗？")
                                   : QStringLiteral("您确信要初始化业务单据吗？");
    if (!Messages::confirmLoss(ask, QStringLiteral("提示：")))
        return;
    QString failure;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Only DbError is caught here. Its text becomes the failure reason, and the cursor is restored
    // before any message shows.
    try {
        Initialisation::run(m_dm.db(), everything ? Initialisation::Scope::Everything : Initialisation::Scope::Documents);
    } catch (const DbError &e) {
        failure = e.text();
    }
    QApplication::restoreOverrideCursor();
    if (!failure.isEmpty())
        Messages::warning(QStringLiteral("帐套初始化失败！原因：") + failure, QStringLiteral("提示："));
    else
        Messages::information(everything ? QStringLiteral("帐套初始化！") : QStringLiteral("帐套初始化成功！"),
                              QStringLiteral("提示："));
}
