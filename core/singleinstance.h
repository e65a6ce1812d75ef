#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// Only one copy of a program per user: a lock file in the user's runtime folder
// (XDG_RUNTIME_DIR), named from the application title, so other users of the machine run their
// own copy. A lock left by a crashed copy is taken over.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &applicationTitle);
    // False when another running copy holds the lock.
    bool acquire();
    static QString lockPath(const QString &applicationTitle);

private:
    std::unique_ptr<QLockFile> m_lock;
};
