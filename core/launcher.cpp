/*
 * Starts programs and opens documents, each through a replaceable handler kept in a function-local
 * static, and writes freedesktop launcher files. A set handler takes the whole call, existence
 * checks included. With no handler set, the call checks the file and starts a detached process.
 * saveDesktopShortcut commits the launcher file through QSaveFile and only then adds the owner's
 * execute bit.
 */
#include "core/launcher.h"

#include "core/messages.h"
#include "core/paths.h"
#include "core/savefile.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace {

Launcher::StartHandler &startHandler()
{
    // Built on first use, and empty until a handler is set.
    static Launcher::StartHandler h;
    return h;
}

Launcher::OpenHandler &openHandler()
{
    static Launcher::OpenHandler h;
    return h;
}

QString desktopQuote(const QString &arg)
{
    QString s = arg;
    // Backslashes are doubled before quotes are escaped, so the added escapes are not doubled
    // again: C:\a"b becomes "C:\\a\"b".
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

} // namespace

namespace Launcher {

bool startProgram(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    if (startHandler())
        return startHandler()(program, arguments, workingFolder);
    const QFileInfo info(program);
    if (!info.exists() || !info.isExecutable())
        return false;
    return QProcess::startDetached(program, arguments, workingFolder);
}

bool startFolderProgram(const QString &literal)
{
    QString program = Paths::resolve(literal);
    // chopped(4) drops the suffix whatever its case: ".../UPDate.EXE" is tried as ".../UPDate".
    if (!QFileInfo::exists(program) && program.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) {
        const QString bare = program.chopped(4);
        if (QFileInfo::exists(bare))
            program = bare;
    }
    if (!QFileInfo::exists(program)) {
        Messages::warning(QStringLiteral("找不到程序：%1").arg(program));
        return false;
    }
    if (!startProgram(program, {}, Paths::programFolder())) {
        Messages::warning(QStringLiteral("无法启动程序：%1").arg(program));
        return false;
    }
    return true;
}

bool openDocument(const QString &path)
{
    if (openHandler())
        return openHandler()(path);
    if (!QFileInfo::exists(path))
        return false;
    return QProcess::startDetached(QStringLiteral("xdg-open"), {path});
}

void setStartHandler(StartHandler handler) { startHandler() = std::move(handler); }
void setOpenHandler(OpenHandler handler) { openHandler() = std::move(handler); }

bool saveDesktopShortcut(const QString &title, const QString &program, const QString &workingFolder,
                         const QString &iconSource, const QString &desktopFolder)
{
    QString folder = desktopFolder;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    QSaveFile file(QDir(folder).filePath(title + QStringLiteral(".desktop")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Only Exec is quoted, so a program path with spaces stays one word.
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nPath=%3\nTerminal=false\n")
                       .arg(title, desktopQuote(program), workingFolder);
    const QFileInfo programFile(program);
    // completeBaseName drops only the last suffix: /opt/shop/pos.exe gives /opt/shop/pos.png.
    const QString icon = programFile.absoluteDir().filePath(programFile.completeBaseName() + QStringLiteral(".png"));
    // An icon already beside the program is kept as it is, not copied over.
    if (!iconSource.isEmpty() && !QFileInfo::exists(icon) && QFile::copy(iconSource, icon))
        // A copy from the resources is read-only; the program folder's files are the user's.
        QFile::setPermissions(icon, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (QFileInfo::exists(icon))
        text += QStringLiteral("Icon=%1\n").arg(icon);
    file.write(text.toUtf8());
    if (!SaveFile::commit(file))
        return false;
    // Set after the commit, because the commit puts a new file in the name's place.
    QFile::setPermissions(file.fileName(), QFile::permissions(file.fileName()) | QFile::ExeOwner);
    return true;
}

} // namespace Launcher
