#pragma once

#include <QString>

#include <memory>

// Who has a shop's database file open, among the programs of this system. Every connection to
// the file holds a shared lock on "<file>-lock" beside it for as long as it is open; a restore or
// a compact holds that lock alone for its whole run. So it starts only while no other connection
// of any program has the file open, no program opens the file until the new one is in place,
// and nobody is left writing to the file the rename has taken away (with a journal named after
// the new one). The lock is the system's (flock on a file of its own): SQLite's own locks on the
// database and its journals are left to SQLite.
//
// The thread that holds a file alone opens its own connections to it freely.
class FileUse
{
public:
    ~FileUse();
    FileUse(const FileUse &) = delete;
    FileUse &operator=(const FileUse &) = delete;

    // Makes the lock file of a shop's database where it is missing (the programs do, before
    // they open it), so that every later connection takes its share. Other SQLite files (a
    // backup, say) get none, and no lock file appears beside them.
    static void prepare(const QString &path);
    // A connection's share of `path`, when the file has a lock file. Waits up to `waitMs` while a
    // restore or compact holds it; then fails with a message.
    static std::unique_ptr<FileUse> share(const QString &path, int waitMs, QString *error);
    // `path` for this thread alone, until the hold is destroyed. Fails with the busy text while
    // any other connection, of this program or another, has the file open.
    static std::unique_ptr<FileUse> takeAlone(const QString &path, QString *error);

    // The lock file of a database file.
    static QString lockFile(const QString &path);
    // The text of a file held by a restore or compact.
    static QString heldText(const QString &path);

private:
    FileUse(int fd, QString key);

    int m_fd = -1;
    QString m_key; // set for an exclusive hold: the file as this thread's holds name it
};
