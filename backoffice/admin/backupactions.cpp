/*
 * Wraps the three maintenance actions in the dialogs around them. Each asks for a file or a
 * confirmation, runs a Maintenance call under an hourglass, and reports success or the failure
 * reason returned through a QString out-parameter. An empty file choice or a refused confirmation
 * ends the action with nothing done.
 */
#include "backoffice/admin/backupactions.h"

#include "core/clock.h"
#include "core/maintenance.h"
#include "core/messages.h"
#include "core/paths.h"
#include "core/ui/filedialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString withReason(const QString &text, const QString &reason)
{
    // An empty reason gives the text alone; otherwise the reason goes on its own line under it.
    return reason.isEmpty() ? text : text + QLatin1Char('\n') + reason;
}

// The cursor shows the hourglass while it lives.
struct BusyCursor
{
    // The destructor restores the cursor even if the work in between throws.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

namespace BackupActions {

void manualBackup(QWidget *parent, TDM_CS &dm)
{
    const QString suggested = QDir(Maintenance::defaultBackupFolder())
                                  .filePath(Clock::today().toString(QStringLiteral("yyyyMMdd")));
    const QString chosen = FileDialogs::saveFile(parent, QStringLiteral("账套备份"), suggested,
                                                 QStringLiteral("保存为 (*.bak) (*)"));
    if (chosen.isEmpty())
        return;
    QString reason;
    bool ok = false;
    {
        // The inner block ends the BusyCursor before the message box, so the hourglass is gone
        // while the user reads the result.
        BusyCursor busy;
        ok = Maintenance(dm).backupTo(Maintenance::manualBackupFile(chosen), &reason);
    }
    if (ok)
        Messages::information(QStringLiteral("备份成功！"));
    else
        Messages::warning(withReason(QStringLiteral("备份失败，请重试！"), reason));
}

void restore(QWidget *parent, TDM_CS &dm)
{
    const QString chosen = FileDialogs::openFile(parent, QStringLiteral("账套恢复"),
                                                 Paths::resolve(QStringLiteral("\\backup")),
                                                 QStringLiteral("打开 (*.bak) (*)"));
    if (chosen.isEmpty())
        return;
    // The shop's data is replaced whole: asked first, Enter answers "否".
    if (!Messages::confirmLoss(QStringLiteral("现有的全部数据将换成备份“%1”中的数据，确定吗？").arg(QDir::toNativeSeparators(chosen)),
                               QStringLiteral("提示")))
        return;
    QString reason;
    bool ok = false;
    {
        BusyCursor busy;
        ok = Maintenance(dm).restoreFrom(chosen, &reason);
    }
    if (ok)
        Messages::information(QStringLiteral("成功恢复数据！"));
    else
        Messages::warning(withReason(QStringLiteral("恢复失败，请重试!"), reason));
}

void compact(QWidget *, TDM_CS &dm)
{
    if (!Messages::confirmLoss(QStringLiteral("您确信要压缩、修复帐套吗？"), QStringLiteral("提示")))
        return;
    QString reason;
    bool ok = false;
    // Kept as a named object so onServer() can be asked after compact() has run.
    Maintenance maintenance(dm);
    {
        BusyCursor busy;
        ok = maintenance.compact(&reason);
    }
    // On the server no file was compacted or repaired: say what was done instead.
    if (ok && maintenance.onServer())
        Messages::information(QStringLiteral("帐套压缩修复成功！\n") + ServerCompactText, QStringLiteral("提示"));
    else if (ok)
        Messages::information(QStringLiteral("帐套压缩修复成功！"), QStringLiteral("提示"));
    else
        Messages::warning(QStringLiteral("帐套压缩修复失败，原因：") + reason, QStringLiteral("提示："));
}

} // namespace BackupActions
