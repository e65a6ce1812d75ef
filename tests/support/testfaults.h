#pragma once

#include <QString>

class Database;

// Makes the database refuse a write, as a full disk, a lock or a broken row would, on either
// engine: a trigger that fails the statement with `message`.
//   event: "insert", "update", "update of SH", "delete"
//   when:  an optional condition on new./old. columns, e.g. "new.BM='03'"
// Throws DbError.
namespace TestFaults {

void refuse(const Database &db, const QString &name, const QString &table, const QString &event,
            const QString &message, const QString &when = {});
void allow(const Database &db, const QString &name, const QString &table);

// Makes every read of `table` (a select naming it after "from" or "join") fail with `message`,
// on every connection of this process, until the returned guard ends.
class FailedReads
{
public:
    FailedReads(const QString &table, const QString &message);
    ~FailedReads();
    FailedReads(const FailedReads &) = delete;
    FailedReads &operator=(const FailedReads &) = delete;
};

// Makes the disk full for this process's files while it lives: a write that would make any file
// longer than `bytes` fails as on a full disk (the file size limit, with its signal ignored).
class FullDisk
{
public:
    explicit FullDisk(qint64 bytes);
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

private:
    unsigned long long m_before = 0;
};

// A small filesystem of its own (tmpfs of `bytes`) mounted on `folder` while it lives, for a
// disk that fills up for real. Mounting needs root: `isMounted()` is false otherwise, with the
// reason in `reason()`.
class SmallFilesystem
{
public:
    SmallFilesystem(const QString &folder, qint64 bytes);
    ~SmallFilesystem();
    SmallFilesystem(const SmallFilesystem &) = delete;
    SmallFilesystem &operator=(const SmallFilesystem &) = delete;
    bool isMounted() const { return m_mounted; }
    QString reason() const { return m_reason; }
    // Fills what is left with one file.
    void fill();

private:
    QString m_folder;
    bool m_mounted = false;
    QString m_reason;
};

} // namespace TestFaults
