#pragma once

#include <QByteArray>
#include <QString>

// Where the program folder is and how the original's path literals map onto it.
namespace Paths {

// The folder of the executable, or $TALVORO_HOME when set. No trailing separator.
QString programFolder();
// Tests point the program folder somewhere else; an empty text goes back to the default.
void setProgramFolder(const QString &folder);

// Resolves a literal such as "\data\data.mdb" or "PrintFormat\x.frf" under the program folder:
// backslashes become '/', doubled separators merge, and each existing component is matched
// without regard to case ("backup" finds "Backup").
QString resolve(const QString &literal);
// The same for a path that is absolute already (or relative to the working folder).
QString normalize(const QString &path);

// Whether `path` (its link followed) is a plain file: not a device, a pipe, a socket or a folder,
// which may never end or block a read.
bool isRegularFile(const QString &path);
// Reads a plain file whole when it holds at most `maxBytes`, never reading more than that;
// a device or another kind of file, one that cannot be read or a larger one is refused with
// the reason the user reads.
bool readBounded(const QString &path, qint64 maxBytes, QByteArray *data, QString *error);
// Whether `path`, its links followed, lies inside `folder` (or is it).
bool isInside(const QString &path, const QString &folder);

QString settingsFile();   // Default.ini
QString mainDatabase();   // data/data.mdb
QString goodsLibrary();   // data/SP.mdb
QString printFormatFolder();

} // namespace Paths
