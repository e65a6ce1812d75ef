/*
 * A dialog that exports every listed table to a folder or imports them back, adding or replacing
 * rows, with a progress bar fed by TableTransfer callbacks. Each show asked for by the program
 * resets the folder, the transfer selection, the bar and the server-copy button. Each closing path
 * saves the folder back to the settings. When the database is on a server, a further button copies
 * a chosen database file onto it through Maintenance, reporting progress to the same bar.
 */
#include "backoffice/admin/tggdc.h"

#include "core/datamodule.h"
#include "core/maintenance.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/ui/filedialogs.h"
#include "rules/maintenance/tabletransfer.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

TGGDC::TGGDC(TDM_CS &dm, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
    , m_dm(dm)
{
    setWindowTitle(QStringLiteral("数据导入导出"));
    m_folder = new QLineEdit;
    m_folder->setMaxLength(255);
    auto *pick = new QToolButton;
    pick->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    pick->setAccessibleName(QStringLiteral("选择文件存放位置"));
    pick->setAutoRaise(true);
    pick->setFocusPolicy(Qt::NoFocus);
    connect(pick, &QToolButton::clicked, this, &TGGDC::chooseFolder);
    auto *folderRow = new QHBoxLayout;
    auto *folderCaption = new QLabel(QStringLiteral("文件存放位置："));
    folderCaption->setBuddy(m_folder);
    folderRow->addWidget(folderCaption);
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(pick);

    auto *direction = new QGroupBox(QStringLiteral("导入导出选择"));
    m_add = new QRadioButton(QStringLiteral("导入添加"));
    m_replace = new QRadioButton(QStringLiteral("导入替换"));
    m_export = new QRadioButton(QStringLiteral("导出"));
    // Export and Dat are the starting choices, so a user who just presses 开始 exports .dat files.
    m_export->setChecked(true);
    auto *directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(m_add);
    directionLayout->addWidget(m_replace);
    directionLayout->addWidget(m_export);

    auto *kind = new QGroupBox(QStringLiteral("文件类型"));
    m_excel = new QRadioButton(QStringLiteral("Excel"));
    m_dat = new QRadioButton(QStringLiteral("Dat"));
    m_dat->setChecked(true);
    auto *kindLayout = new QHBoxLayout(kind);
    kindLayout->addWidget(m_excel);
    kindLayout->addWidget(m_dat);

    auto *startButton = new QPushButton(QStringLiteral("开始"));
    auto *quit = new QPushButton(QStringLiteral("退出"));
    startButton->setAutoDefault(false);
    quit->setAutoDefault(false);
    connect(startButton, &QPushButton::clicked, this, &TGGDC::start);
    connect(quit, &QPushButton::clicked, this, &QDialog::close);
    m_copyToServer = new QPushButton(QStringLiteral("复制数据库文件到服务器"));
    m_copyToServer->setAutoDefault(false);
    // Hidden until showEvent finds an open server database.
    m_copyToServer->hide();
    connect(m_copyToServer, &QPushButton::clicked, this, &TGGDC::copyFileToServer);
    auto *choices = new QHBoxLayout;
    choices->addWidget(direction, 3);
    choices->addWidget(kind, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_copyToServer);
    buttons->addStretch();
    buttons->addWidget(startButton);
    buttons->addWidget(quit);

    m_progress = new QProgressBar;
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(12);
    m_progress->setValue(0);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(4);
    layout->addLayout(folderRow);
    layout->addLayout(choices);
    layout->addLayout(buttons);
    layout->addWidget(m_progress);
    resize(324, 177);
}

void TGGDC::showEvent(QShowEvent *event)
{
    // Only shows asked for by the program reset the dialog. A show sent by the window system, such
    // as restoring from minimised, keeps the user's settings.
    if (!event->spontaneous()) {
        m_folder->setText(TableTransfer::startFolder());
        try {
            // A failed clear is reported but does not stop the dialog from showing.
            TableTransfer::clearSelection(m_dm.db());
        } catch (const DbError &e) {
            Messages::warning(e.text(), QStringLiteral("提示："));
        }
        m_progress->setValue(0);
        // Only a database on a server can take a shop's file.
        m_copyToServer->setVisible(m_dm.db().isOpen() && m_dm.db().isServer());
    }
    QDialog::showEvent(event);
}

void TGGDC::chooseFolder()
{
    const QString folder = FileDialogs::folder(this, QStringLiteral("我的电脑"), m_folder->text());
    // A cancelled folder dialog returns an empty string and leaves the box as it was.
    if (!folder.isEmpty())
        m_folder->setText(folder);
}

void TGGDC::start()
{
    // "导入替换" empties each table it finds a file for: asked first, Enter answers "否".
    if (m_replace->isChecked()
        && !Messages::confirmLoss(QStringLiteral("导入替换将先清空有导入文件的表，再导入文件中的数据，确定吗？"),
                                  QStringLiteral("提示")))
        return;
    // The format and folder are read once, before the run, so the transfer uses the choices as
    // they were when 开始 was pressed.
    const TableTransfer::Format format = m_excel->isChecked() ? TableTransfer::Format::Excel : TableTransfer::Format::Dat;
    const QString folder = m_folder->text();
    int tables = 0;
    try {
        // A failing table list is ignored: tables stays 0 and the transfer still runs.
        tables = int(TableTransfer::listedTables(m_dm.db()).size());
    } catch (const DbError &) {
    }
    // Positions run from 1 to the table count; for example, 12 tables give the range 1..12. With
    // no tables, the range 0..1 avoids the 0..0 range that Qt draws as a busy indicator.
    m_progress->setRange(tables > 0 ? 1 : 0, std::max(tables, 1));
    // Called by TableTransfer with the current table position. User input is excluded, so no
    // button can be pressed mid-transfer.
    auto progress = [this](int position) {
        m_progress->setValue(position);
        // Let the bar paint between tables.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool ok = false;
    if (m_export->isChecked())
        ok = TableTransfer::exportAll(m_dm.db(), folder, format, progress, &error);
    else
        ok = TableTransfer::importAll(m_dm.db(), folder, format,
                                      m_replace->isChecked() ? TableTransfer::Mode::Replace : TableTransfer::Mode::Add,
                                      progress, &error);
    QApplication::restoreOverrideCursor();
    // The minimum goes back to 0 so that value 0 empties the bar for the next run.
    m_progress->setMinimum(0);
    m_progress->setValue(0);
    const QString done = m_export->isChecked() ? QStringLiteral("导出") : QStringLiteral("导入");
    if (ok)
        Messages::information(done + QStringLiteral("成功！"), QStringLiteral("提示："));
    else
        Messages::warning(done + QStringLiteral("失败！原因：") + error, QStringLiteral("提示："));
}

void TGGDC::copyFileToServer()
{
    const QString file = FileDialogs::openFile(this, QStringLiteral("复制数据库文件到服务器"), m_folder->text(),
                                               QStringLiteral("数据库文件 (*.mdb *.bak) (*)"));
    if (file.isEmpty())
        return;
    // The confirmation defaults to no, as with the other data-replacing actions.
    if (!Messages::confirmLoss(QStringLiteral("数据库服务器上现有的全部数据将换成文件“%1”中的数据，确定吗？").arg(file),
                               QStringLiteral("提示")))
        return;
    m_progress->setMinimum(0);
    m_progress->setValue(0);
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = Maintenance(m_dm).copyFileToServer(file, &error, [this](const QString &, int done, int total) {
        // The maximum is set on every call, since the total is only known from the callback;
        // max(total, 1) avoids an empty range.
        m_progress->setMaximum(std::max(total, 1));
        m_progress->setValue(done);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    QApplication::restoreOverrideCursor();
    m_progress->setValue(0);
    if (ok)
        Messages::information(QStringLiteral("复制成功！数据库服务器上现在是文件“%1”中的数据，请重新启动程序。").arg(file),
                              QStringLiteral("提示："));
    else
        Messages::warning(QStringLiteral("复制失败！原因：") + error, QStringLiteral("提示："));
}

void TGGDC::saveFolder()
{
    QString error;
    // A failed write only warns; the dialog still closes.
    if (!Settings::setValue(Settings::ExportFolder, m_folder->text(), &error))
        Messages::warning(error, QStringLiteral("提示："));
}

void TGGDC::done(int result)
{
    // Esc and close() both end here.
    saveFolder();
    QDialog::done(result);
}
