#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Starting programs and opening documents. Tests replace the handlers to record the calls.
namespace Launcher {

// False when the program is missing or cannot be started.
bool startProgram(const QString &program, const QStringList &arguments = {},
                  const QString &workingFolder = {});
// Starts a program of the program folder named by its path literal ("\UPDate.exe"), in the
// program folder; a name ending in ".exe" is tried without it as well. A program that is missing
// or cannot start is reported; answers whether it started.
bool startFolderProgram(const QString &literal);
// Opens a document with the desktop's default application.
bool openDocument(const QString &path);

using StartHandler = std::function<bool(const QString &, const QStringList &, const QString &)>;
using OpenHandler = std::function<bool(const QString &)>;
// An empty handler restores the real one.
void setStartHandler(StartHandler handler);
void setOpenHandler(OpenHandler handler);

// A freedesktop launcher file "<desktop>/<title>.desktop" starting `program` in `workingFolder`,
// with the picture `iconSource` (a file or a resource) as its icon: copied beside the program as
// "<program>.png" where it is missing there. A picture that cannot be copied leaves the icon out.
bool saveDesktopShortcut(const QString &title, const QString &program, const QString &workingFolder,
                         const QString &iconSource, const QString &desktopFolder = {});

} // namespace Launcher
