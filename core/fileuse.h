#pragma once

#include <QString>

#include <memory>

class Database;

// Who has a shop's database file open. Every connection of this system's programs to the file
// holds a shared lock on "<file>-lock" beside it for as long as it is open; a restore or a
// compact holds that lock alone for its whole run. So it starts only while no other connection
// of any program has the file open, no program opens the file until the new one is in place,
// and nobody is left writing to the file the rename has taken away (with a journal named after
// the new one). The lock is the system's (flock on a file of its own).
//
// A program that knows nothing of that lock (an SQLite tool) is kept out by SQLite's own: the
// hold keeps a connection to the file with SQLite's exclusive lock, so such a program gets
// "database is locked" instead of writing into the file a rename is about to replace, and a
// hold is refused while such a program has the file open.
class FileUse
{
public:
    ~FileUse();
    FileUse(const FileUse &) = delete;
    FileUse &operator=(const FileUse &) = delete;

    // A connection's share of `path`, the lock file made where it is missing (a file made
    // during the run has none yet) unless `make` is false (a file only read, left as it is).
    // Waits up to `waitMs` while a restore or compact holds it; then fails with a message.
    static std::unique_ptr<FileUse> share(const QString &path, int waitMs, QString *error, bool make = true);
    // `path` for this thread alone, until the hold is destroyed. Fails with the busy text while
    // any other connection, of this program, another of ours or any other, has the file open.
    // The file's journal is folded in and its journal files are gone by the time it returns: the
    // file holds every row by itself, read through database() (the only connection that can
    // read it meanwhile; it writes nothing).
    static std::unique_ptr<FileUse> takeAlone(const QString &path, QString *error);

    // The connection of a hold taken alone.
    const Database &database() const { return *m_db; }

    // The lock file of a database file.
    static QString lockFile(const QString &path);
    // The text of a file held by a restore or compact.
    static QString heldText(const QString &path);

private:
    FileUse(int fd, QString key);

    int m_fd = -1;
    QString m_key; // set for an exclusive hold: the file as this thread's holds name it
    std::unique_ptr<Database> m_db;
};
