#include "core/maintenance.h"

#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/fileuse.h"
#include "core/messages.h"
#include "core/paths.h"
#include "core/savefile.h"
#include "core/schema.h"
#include "core/serverclient.h"
#include "core/servercopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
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

// Puts `from` in the place of `to` in one step once it reached the disk: a reader sees the old
// file or the new one. The new file keeps the mode of the file it replaces, so a database the
// shop opened up for another account of its group stays open to it, but never a right of other
// users: it holds passwords and members. A symbolic link at `to` is replaced itself, never
// followed (nor its target's mode taken).
bool replaceFile(const QString &from, const QString &to, QString *error)
{
    struct stat old{};
    struct stat made{};
    const bool replacesFile = ::lstat(QFile::encodeName(to).constData(), &old) == 0 && S_ISREG(old.st_mode);
    const bool known = replacesFile || ::stat(QFile::encodeName(from).constData(), &made) == 0;
    if (known
        && ::chmod(QFile::encodeName(from).constData(), Database::privateMode(replacesFile ? old.st_mode : made.st_mode)) != 0) {
        if (error)
            *error = QStringLiteral("无法写入文件：%1（%2）").arg(from, systemError());
        return false;
    }
    return SaveFile::replace(from, to, error);
}

// Makes `path` empty for SQLite to write into (VACUUM INTO takes an empty file), without any
// right for other users from the first moment: it will hold the shop's data.
bool makePrivateFile(const QString &path, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("无法写入文件：%1（%2）").arg(path, systemError());
        return false;
    }
    ::close(fd);
    return true;
}

// Copies `from` into the empty private file `to`. A full disk says so as a backup or compact on
// it does; a backup that cannot be read names the backup.
bool copyInto(const QString &from, const QString &to, QString *error)
{
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("无法读取文件：%1（%2）").arg(from, in.errorString()));
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(QStringLiteral("无法写入文件：%1（%2）").arg(to, out.errorString()));
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 got = in.read(block.data(), block.size());
        if (got < 0)
            return fail(QStringLiteral("无法读取文件：%1（%2）").arg(from, in.errorString()));
        if (got == 0)
            break;
        errno = 0;
        if (out.write(block.constData(), got) != got || !out.flush()) {
            if (SaveFile::isFullDisk(errno))
                return fail(Database::fullDiskText());
            return fail(QStringLiteral("无法写入文件：%1（%2）").arg(to, out.errorString()));
        }
    }
    return true;
}

void removeDatabaseFiles(const QString &path)
{
    QFile::remove(path);
    QFile::remove(FileUse::lockFile(path));
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    QFile::remove(path + QStringLiteral("-journal"));
}

const QString LockSuffix = QStringLiteral(".lock");

// The lock file `fd` was opened from is still the one at `path` (a sweep may have removed it).
bool stillAt(int fd, const QString &path)
{
    struct stat held{};
    struct stat named{};
    return ::fstat(fd, &held) == 0 && ::stat(QFile::encodeName(path).constData(), &named) == 0
           && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// An empty file beside `target` for SQLite to write into (".NAME.XXXXXX"), under an exclusive
// lock on ".NAME.XXXXXX.lock" taken before the file exists and given up after it is gone. A
// program that starts meanwhile leaves it alone; after a crash the lock is free and the next
// start removes it (Maintenance::removeAbandonedScratch). The lock file is not the scratch
// file itself: a lock of ours on the file SQLite writes would interfere with SQLite's own.
class ScratchFile
{
public:
    ScratchFile(const QString &target, QString *error)
    {
        const QFileInfo info(target);
        const QString folder = info.absolutePath();
        if (!QFileInfo(folder).isDir()) {
            if (error)
                *error = QStringLiteral("文件夹不存在：%1").arg(folder);
            return;
        }
        for (int attempt = 0; attempt < 5 && m_fd < 0; ++attempt) {
            QByteArray name = QFile::encodeName(folder + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX")
                                                + LockSuffix);
            const int fd = ::mkostemps(name.data(), int(LockSuffix.size()), O_CLOEXEC);
            if (fd < 0)
                break;
            const QString lock = QFile::decodeName(name);
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && stillAt(fd, lock)) {
                m_fd = fd;
                m_lock = lock;
            } else {
                ::close(fd);
            }
        }
        if (m_fd < 0) {
            if (error)
                *error = QStringLiteral("无法在文件夹中写入：%1（%2）").arg(folder, systemError());
            return;
        }
        m_path = m_lock.chopped(LockSuffix.size());
        if (!makePrivateFile(m_path, error)) {
            release();
            return;
        }
    }
    ~ScratchFile() { release(); }
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;

    // Empty when it could not be made.
    QString path() const { return m_path; }

private:
    // What is left of the scratch file goes (nothing when it took the target's place), then
    // the lock.
    void release()
    {
        if (m_fd < 0)
            return;
        if (!m_path.isEmpty())
            removeDatabaseFiles(m_path);
        QFile::remove(m_lock);
        ::close(m_fd);
        m_fd = -1;
        m_path.clear();
    }

    int m_fd = -1;
    QString m_lock;
    QString m_path;
};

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

bool isSqliteFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArrayLiteral("SQLite format 3\0");
}

// The entries of a server backup that pg_restore is to put back: all but the extension and the
// schema, which the database has already and which may belong to another user of the server
// (dropping them would fail, and with them the whole restore).
QByteArray restorableEntries(const QByteArray &listing)
{
    static const QRegularExpression leftOut(
        QStringLiteral("^\\d+; \\d+ \\d+ (EXTENSION|SCHEMA|COMMENT - EXTENSION|COMMENT - SCHEMA|ACL - SCHEMA) "));
    QByteArray out;
    for (const QByteArray &line : listing.split('\n')) {
        if (!leftOut.match(QString::fromUtf8(line)).hasMatch())
            out += line + '\n';
    }
    return out;
}

// A backup of one of our databases holds its employees and its company.
bool isShopBackup(const QByteArray &listing)
{
    const QString text = QString::fromUtf8(listing);
    auto has = [&](const QString &table) {
        return text.contains(QRegularExpression(QStringLiteral("^\\d+; \\d+ \\d+ TABLE \\S+ %1 ").arg(table),
                                                QRegularExpression::MultilineOption));
    };
    return has(QStringLiteral("bm_yg")) && has(QStringLiteral("bm_gsxx"));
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

bool Maintenance::onServer() const
{
    if (m_dm.db().isOpen())
        return m_dm.db().isServer();
    return TDM_CS::configuredServer().isSet();
}

ServerAddress Maintenance::server() const
{
    if (m_dm.db().isOpen() && m_dm.db().isServer())
        return m_dm.db().server();
    return TDM_CS::configuredServer();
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
    if (onServer())
        return dumpTo(target, error);
    const ScratchFile held(target, error);
    const QString scratch = held.path();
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
    return ok;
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
    if (!QFileInfo(backupFile).isFile()) {
        if (error)
            *error = QStringLiteral("找不到文件：%1").arg(backupFile);
        return false;
    }
    if (onServer())
        return restoreOnServer(backupFile, error);
    const QString live = databasePath();
    const ScratchFile held(live, error);
    const QString scratch = held.path();
    if (scratch.isEmpty())
        return false;
    // The file is ours alone from before the copy until the copy has its name: nobody writes to
    // the old file meanwhile (it would be lost), nor to the new one before it is whole.
    m_dm.db().close();
    std::unique_ptr<FileUse> alone = FileUse::takeAlone(live, error);
    bool ok = alone && copyInto(backupFile, scratch, error);
    if (ok && !checkDatabase(scratch, error)) {
        // The copy's reason is the backup's: it names the file the user chose.
        if (error)
            error->replace(scratch, backupFile);
        ok = false;
    }
    ok = ok && replaceFile(scratch, live, error);
    if (!ok)
        removeDatabaseFiles(scratch);
    alone.reset();
    const bool reopened = reopen(error);
    return ok && reopened;
}

QString Maintenance::compactScratch(const QString &live)
{
    return Paths::normalize(QFileInfo(live).absolutePath() + QStringLiteral("/temp.mdb"));
}

bool Maintenance::compact(QString *error)
{
    if (onServer()) {
        // The server keeps its own files: it reclaims the space of deleted rows and renews the
        // statistics its plans rest on, while the other desktops go on working.
        Database &db = m_dm.db();
        if (!db.isOpen() && !reopen(error))
            return false;
        try {
            db.exec(QStringLiteral("VACUUM ANALYZE")).finish();
        } catch (const DbError &e) {
            if (error)
                *error = e.text();
            return false;
        }
        return true;
    }
    const QString live = databasePath();
    const QString scratch = compactScratch(live);
    // The file is ours alone for the whole run: a sale approved meanwhile elsewhere would go
    // into the file the copy replaces.
    m_dm.db().close();
    std::unique_ptr<FileUse> alone = FileUse::takeAlone(live, error);
    bool ok = alone != nullptr;
    if (ok) {
        removeDatabaseFiles(scratch);
        ok = makePrivateFile(scratch, error);
    }
    ok = ok && vacuumInto(alone->database(), scratch, error);
    ok = ok && checkDatabase(scratch, error);
    ok = ok && replaceFile(scratch, live, error);
    if (alone)
        removeDatabaseFiles(scratch);
    alone.reset();
    const bool reopened = reopen(error);
    return ok && reopened;
}

void Maintenance::removeAbandonedCompaction(const QString &live)
{
    removeDatabaseFiles(compactScratch(live));
}

void Maintenance::removeAbandonedScratch(const QString &folder)
{
    static const QRegularExpression lockName(QStringLiteral("^\\..+\\.[A-Za-z0-9]{6}\\.lock$"));
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (!lockName.match(name).hasMatch())
            continue;
        const QString lock = dir.filePath(name);
        const int fd = ::open(QFile::encodeName(lock).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Free and still in place: its program is gone.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && stillAt(fd, lock)) {
            removeDatabaseFiles(lock.chopped(LockSuffix.size()));
            QFile::remove(lock);
        }
        ::close(fd);
    }
}

bool Maintenance::aloneOnServer(QString *error) const
{
    Database own(privateName());
    const Database *db = &m_dm.db();
    if (!db->isOpen()) {
        if (!own.openServer(server(), error))
            return false;
        db = &own;
    }
    try {
        const int others = db->scalar(QStringLiteral("select count(*) from pg_stat_activity where datname = current_database() "
                                                     "and pid <> pg_backend_pid() and backend_type = 'client backend'"))
                               .toInt();
        if (others == 0)
            return true;
        if (error)
            *error = Database::busyText();
    } catch (const DbError &e) {
        if (error)
            *error = e.text();
    }
    return false;
}

bool Maintenance::dumpTo(const QString &target, QString *error)
{
    const ScratchFile held(target, error);
    const QString scratch = held.path();
    if (scratch.isEmpty())
        return false;
    const ServerAddress address = server();
    // The custom format: compressed, and pg_restore can list it and put it back entry by entry.
    const bool ok = ServerClient::run(QStringLiteral("pg_dump"),
                                      {QStringLiteral("--format=custom"), QStringLiteral("--file=") + scratch}, &address,
                                      nullptr, error)
                    && replaceFile(scratch, target, error);
    return ok;
}

// pg_restore drops and makes again every table of the backup in one transaction on the server:
// any failure (a lock another desktop holds, an object that depends on a table) rolls all of it
// back, so the database is never left half restored.
bool Maintenance::restoreOnServer(const QString &backupFile, QString *error)
{
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (isSqliteFile(backupFile))
        return fail(QStringLiteral("%1 是数据库文件的备份，不能恢复到数据库服务器上。要把它的数据放到服务器上，"
                                   "请用“数据导入导出”中的“复制数据库文件到服务器”。")
                        .arg(backupFile));
    QByteArray listing;
    if (!ServerClient::run(QStringLiteral("pg_restore"), {QStringLiteral("--list"), backupFile}, nullptr, &listing, error))
        return false;
    if (!isShopBackup(listing))
        return fail(QStringLiteral("不是本系统数据库服务器的备份：%1").arg(backupFile));
    QTemporaryFile entries;
    if (!entries.open() || entries.write(restorableEntries(listing)) < 0 || !entries.flush())
        return fail(QStringLiteral("无法写入临时文件：%1").arg(entries.errorString()));
    if (!aloneOnServer(error))
        return false;
    const ServerAddress address = server();
    m_dm.db().close();
    const bool ok = ServerClient::run(QStringLiteral("pg_restore"),
                                      {QStringLiteral("--clean"), QStringLiteral("--if-exists"),
                                       QStringLiteral("--single-transaction"), QStringLiteral("--no-owner"),
                                       QStringLiteral("--no-privileges"), QStringLiteral("--use-list=") + entries.fileName(),
                                       backupFile},
                                      &address, nullptr, error);
    // An older backup is brought up to this build's schema as it opens.
    const bool reopened = reopen(error);
    return ok && reopened;
}

bool Maintenance::copyFileToServer(const QString &file, QString *error, const Progress &progress)
{
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    Database &main = m_dm.db();
    if (!main.isOpen() || !main.isServer())
        return fail(QStringLiteral("数据库不在服务器上。"));
    if (!QFileInfo(file).isFile())
        return fail(QStringLiteral("找不到文件：%1").arg(file));
    // Opening brings a file up to this build's schema: that happens to a copy, never to the
    // shop's own file.
    QTemporaryDir scratch;
    const QString local = scratch.filePath(QStringLiteral("data.mdb"));
    QString reason;
    if (!scratch.isValid())
        return fail(QStringLiteral("无法复制文件：%1").arg(file));
    if (!ServerCopy::snapshot(file, local, &reason))
        return fail(reason);
    Database source(privateName());
    if (!source.open(local, &reason))
        return fail(reason.replace(local, file));
    try {
        if (!Schema::isShopDatabase(source))
            return fail(QStringLiteral("不是本系统的数据库文件：%1").arg(file));
    } catch (const DbError &e) {
        return fail(QStringLiteral("不是本系统的数据库文件：%1（%2）").arg(file, e.text()));
    }
    if (!aloneOnServer(error))
        return false;
    bool ok = false;
    try {
        // The server's tables go in the same transaction as the copy comes in: when the copy
        // fails they are back as they were.
        Transaction replacing(main);
        const QVector<QSqlRecord> tables = main.rows(QStringLiteral(
            "select table_name from information_schema.tables where table_schema = current_schema() "
            "and table_type = 'BASE TABLE'"));
        for (const QSqlRecord &r : tables) {
            QString name = r.value(0).toString();
            main.execute(QStringLiteral("drop table \"%1\"").arg(name.replace(QLatin1Char('"'), QLatin1String("\"\""))));
        }
        ok = ServerCopy::copy(source, main, &reason, progress);
        if (ok)
            replacing.commit();
    } catch (const DbError &e) {
        reason = e.text();
        ok = false;
    }
    source.close();
    if (!ok)
        return fail(reason);
    return reopen(error);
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
