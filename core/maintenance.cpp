#include "core/maintenance.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/messages.h"
#include "core/paths.h"
#include "core/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString privateName()
{
    return QStringLiteral("maintenance-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool syncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Puts `from` in the place of `to` in one step: a reader sees the old file or the new one. The
// new file keeps the mode of the one it replaces, so a database the shop opened up for another
// account stays open to it (a scratch file starts as 0600).
bool replaceFile(const QString &from, const QString &to, QString *error)
{
    struct stat old;
    if (::stat(QFile::encodeName(to).constData(), &old) == 0
        && ::chmod(QFile::encodeName(from).constData(), old.st_mode & 07777) != 0) {
        if (error)
            *error = QStringLiteral("无法写入文件：%1（%2）").arg(from, systemError());
        return false;
    }
    if (!syncFile(from)) {
        if (error)
            *error = QStringLiteral("无法写入文件：%1（%2）").arg(from, systemError());
        return false;
    }
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        if (error)
            *error = QStringLiteral("无法替换文件：%1（%2）").arg(to, systemError());
        return false;
    }
    syncFolder(QFileInfo(to).absolutePath());
    return true;
}

void removeDatabaseFiles(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    QFile::remove(path + QStringLiteral("-journal"));
}

// An empty file beside `target` for SQLite to write into.
QString scratchBeside(const QString &target, QString *error)
{
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir()) {
        if (error)
            *error = QStringLiteral("文件夹不存在：%1").arg(folder);
        return {};
    }
    QTemporaryFile file(folder + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    file.setAutoRemove(false);
    if (!file.open()) {
        if (error)
            *error = QStringLiteral("无法在文件夹中写入：%1（%2）").arg(folder, file.errorString());
        return {};
    }
    const QString name = file.fileName();
    file.close();
    return name;
}

bool vacuumInto(const Database &source, const QString &target, QString *error)
{
    try {
        source.exec(QStringLiteral("VACUUM INTO ?"), {target}).finish();
        return true;
    } catch (const DbError &e) {
        if (error)
            *error = e.text();
        return false;
    }
}

// Checks that `path` is a sound database of this system. Opening it may leave it in WAL mode;
// closing the connection folds the journal back into the file.
bool checkDatabase(const QString &path, QString *error)
{
    Database db(privateName());
    if (!db.open(path, error))
        return false;
    try {
        const QString result = db.scalar(QStringLiteral("PRAGMA integrity_check")).toString();
        if (result != QLatin1String("ok")) {
            if (error)
                *error = QStringLiteral("数据库文件已损坏：%1").arg(result);
            return false;
        }
        if (!Schema::isShopDatabase(db)) {
            if (error)
                *error = QStringLiteral("不是本系统的数据库文件：%1").arg(path);
            return false;
        }
    } catch (const DbError &e) {
        if (error)
            *error = e.text();
        return false;
    }
    return true;
}

void showFailure(const QString &text, const QString &reason)
{
    Messages::warning(reason.isEmpty() ? text : text + QLatin1Char('\n') + reason);
}

} // namespace

Maintenance::Maintenance(TDM_CS &dm)
    : m_dm(dm)
{
}

QString Maintenance::databasePath() const
{
    if (m_dm.db().isOpen() && !m_dm.db().path().isEmpty())
        return m_dm.db().path();
    return TDM_CS::configuredDatabasePath();
}

QString Maintenance::weekdayName(const QDate &day)
{
    static const QString names[7] = {
        QStringLiteral("星期日"), QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"),
        QStringLiteral("星期四"), QStringLiteral("星期五"), QStringLiteral("星期六")};
    return names[day.dayOfWeek() % 7]; // Qt counts Monday 1 .. Sunday 7
}

QString Maintenance::manualBackupFile(const QString &chosenName)
{
    return chosenName + QStringLiteral(".bak");
}

QString Maintenance::datedFileName(const QDate &day)
{
    return day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".bak");
}

std::optional<QString> Maintenance::configuredBackupPrefix() const
{
    QString folder;
    try {
        folder = m_dm.db().scalar(QStringLiteral("select BF from BM_GSXX")).toString().trimmed();
    } catch (const DbError &) {
        return std::nullopt;
    }
    if (folder.isEmpty())
        return std::nullopt;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool separatorAtEnd = folder.endsWith(QLatin1Char('/'));
    const QString resolved = Paths::normalize(folder);
    if (!QFileInfo(resolved).isDir())
        return std::nullopt;
    if (separatorAtEnd && !resolved.endsWith(QLatin1Char('/')))
        return resolved + QLatin1Char('/');
    return resolved;
}

QString Maintenance::defaultBackupFolder()
{
    const QString folder = Paths::resolve(QStringLiteral("\\backup"));
    QDir().mkpath(folder);
    return folder + QLatin1Char('/');
}

bool Maintenance::backupTo(const QString &target, QString *error)
{
    const QString scratch = scratchBeside(target, error);
    if (scratch.isEmpty())
        return false;
    bool ok = false;
    Database &main = m_dm.db();
    if (main.isOpen() && main.transactionDepth() == 0) {
        ok = vacuumInto(main, scratch, error);
    } else {
        Database own(privateName());
        ok = own.open(databasePath(), error) && vacuumInto(own, scratch, error);
    }
    if (ok)
        ok = replaceFile(scratch, target, error);
    if (!ok)
        QFile::remove(scratch);
    return ok;
}

bool Maintenance::takeDatabase(const QString &path, QString *error)
{
    m_dm.db().close();
    {
        // Fold a journal left behind (for example by a crash) into the file. The last connection
        // to close removes the journal; one that stays means another program has the file open.
        Database own(privateName());
        if (!own.open(path, error))
            return false;
        try {
            own.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")).finish();
        } catch (const DbError &e) {
            if (error)
                *error = e.text();
            return false;
        }
    }
    if (QFileInfo::exists(path + QStringLiteral("-wal"))) {
        if (error)
            *error = Database::busyText();
        return false;
    }
    QFile::remove(path + QStringLiteral("-shm"));
    return true;
}

bool Maintenance::reopen(QString *error)
{
    QString reason;
    if (m_dm.openMainDatabase(&reason))
        return true;
    if (error)
        *error = error->isEmpty() ? reason : *error + QLatin1Char('\n') + reason;
    return false;
}

bool Maintenance::restoreFrom(const QString &backupFile, QString *error)
{
    const QString live = databasePath();
    if (!QFileInfo(backupFile).isFile()) {
        if (error)
            *error = QStringLiteral("找不到文件：%1").arg(backupFile);
        return false;
    }
    // Copy and check the backup beside the database before the database is touched.
    const QString scratch = scratchBeside(live, error);
    if (scratch.isEmpty())
        return false;
    QFile::remove(scratch);
    bool ok = QFile::copy(backupFile, scratch);
    if (!ok && error)
        *error = QStringLiteral("无法复制文件：%1").arg(backupFile);
    if (ok)
        QFile::setPermissions(scratch, QFile::permissions(scratch) | QFileDevice::WriteOwner);
    ok = ok && checkDatabase(scratch, error);
    ok = ok && takeDatabase(live, error);
    ok = ok && replaceFile(scratch, live, error);
    if (!ok)
        removeDatabaseFiles(scratch);
    const bool reopened = reopen(error);
    return ok && reopened;
}

bool Maintenance::compact(QString *error)
{
    const QString live = databasePath();
    const QString scratch = Paths::normalize(QFileInfo(live).absolutePath() + QStringLiteral("/temp.mdb"));
    bool ok = takeDatabase(live, error);
    if (ok) {
        removeDatabaseFiles(scratch);
        if (QFileInfo::exists(scratch)) {
            ok = false;
            if (error)
                *error = QStringLiteral("无法删除文件：%1").arg(scratch);
        }
    }
    if (ok) {
        Database own(privateName());
        ok = own.open(live, error) && vacuumInto(own, scratch, error);
    }
    ok = ok && checkDatabase(scratch, error);
    ok = ok && replaceFile(scratch, live, error);
    removeDatabaseFiles(scratch);
    const bool reopened = reopen(error);
    return ok && reopened;
}

bool Maintenance::askBackupOnClose()
{
    const Messages::Answer answer =
        Messages::question(QStringLiteral("退出时备份数据吗（是-备份；否-不备份；取消-不退出）？"),
                           QStringLiteral("提示"), Messages::Buttons::YesNoCancel, Messages::Icon::Information);
    if (answer == Messages::Answer::Yes) {
        const QString name = datedFileName(Clock::today());
        QString prefix;
        if (const auto configured = configuredBackupPrefix()) {
            prefix = *configured;
        } else {
            Messages::plain(QStringLiteral("备份路径错，自动备份到软件安装目录下面\"backup\""));
            prefix = defaultBackupFolder();
        }
        QString reason;
        if (!backupTo(prefix + name, &reason))
            showFailure(QStringLiteral("备份失败！"), reason);
    }
    RunWeeklyBackup();
    return answer != Messages::Answer::Cancel;
}

bool Maintenance::RunWeeklyBackup()
{
    const auto configured = configuredBackupPrefix();
    const QString prefix = configured ? *configured : defaultBackupFolder();
    QString reason;
    if (backupTo(prefix + weekdayName(Clock::today()) + QStringLiteral(".bak"), &reason))
        return true;
    showFailure(QStringLiteral("备份失败，请重试！"), reason);
    return false;
}
