/*
 * Locates the program folder and maps path literals onto it, matching each existing component
 * without regard to case, so a path spelled in any case finds its file on Linux. programFolder
 * prefers an override set by setProgramFolder, then TALVORO_HOME, then the executable's folder,
 * then the working folder. resolve joins a literal to that folder and hands it to normalize, which
 * builds the path component by component through matchComponent. readBounded and isInside guard
 * reads: the first refuses files that are not regular or are too large, the second compares
 * canonical paths.
 */
#include "core/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// A function-local static, so the override exists before its first use; empty means no override.
QString &overrideFolder()
{
    static QString folder;
    return folder;
}

// Returns the on-disk spelling of `name` inside `parent`. It tries an exact hit or "." / ".." as
// given, then the first entry equal to it without regard to case, then `name` unchanged so later
// components still join. Example: parent "/opt/pos", name "backup", entry "Backup" gives "Backup".
// An empty parent stands for the root, because normalize starts an absolute path with an empty
// result.
QString matchComponent(const QString &parent, const QString &name)
{
    const QDir dir(parent.isEmpty() ? QStringLiteral("/") : parent);
    if (name == QLatin1String(".") || name == QLatin1String("..") || dir.exists(name))
        return name;
    // Hidden and System let dot-files and device nodes match as well.
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return name;
}

} // namespace

namespace Paths {

QString programFolder()
{
    if (!overrideFolder().isEmpty())
        return overrideFolder();
    const QString env = qEnvironmentVariable("TALVORO_HOME");
    if (!env.isEmpty())
        return QDir::cleanPath(QDir(env).absolutePath());
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

void setProgramFolder(const QString &folder)
{
    // Stored absolute and cleaned, so programFolder returns it with no trailing separator.
    overrideFolder() = folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
}

QString normalize(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool absolute = p.startsWith(QLatin1Char('/'));
    const QStringList parts = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A relative path is built on the working folder; an absolute one starts empty and gains "/"
    // with its first component.
    QString result = absolute ? QString() : QDir::currentPath();
    for (const QString &part : parts) {
        const QString matched = matchComponent(result, part);
        // Each component is matched against the prefix already built, so a folder found in another
        // case is followed by its real spelling, e.g. "data" becomes "Data" when only "Data"
        // exists.
        result += QLatin1Char('/') + matched;
    }
    // "/" alone splits into no parts, which leaves an absolute result empty.
    if (result.isEmpty())
        result = QStringLiteral("/");
    return QDir::cleanPath(result);
}

QString resolve(const QString &literal)
{
    QString tail = literal;
    tail.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The doubled separator of "/opt/pos" + "/" + "/data/data.mdb" disappears because normalize
    // skips empty parts.
    return normalize(programFolder() + QLatin1Char('/') + tail);
}

bool isRegularFile(const QString &path)
{
    struct stat st{};
    // stat follows links, so a link to a plain file counts as one.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool readBounded(const QString &path, qint64 maxBytes, QByteArray *data, QString *error)
{
    if (!QFileInfo::exists(path)) {
        *error = QStringLiteral("文件不存在：%1").arg(path);
        return false;
    }
    if (!isRegularFile(path)) {
        *error = QStringLiteral("不是普通文件，不能读取：%1").arg(path);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("文件无法打开：%1（%2）").arg(path, file.errorString());
        return false;
    }
    // The limit is shown in KB rounded up: 1500 bytes gives 2 KB.
    const auto tooLarge = [&] {
        *error = QStringLiteral("文件过大（超过 %1 KB），不能读取：%2").arg((maxBytes + 1023) / 1024).arg(path);
        return false;
    };
    if (file.size() > maxBytes)
        return tooLarge();
    // The file may grow while it is read: never more than the limit.
    QByteArray bytes = file.read(maxBytes + 1);
    // Asking for one byte past the limit tells a file that grew past it from one exactly at the
    // limit.
    if (bytes.size() > maxBytes)
        return tooLarge();
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("文件无法读取：%1（%2）").arg(path, file.errorString());
        return false;
    }
    *data = std::move(bytes);
    return true;
}

bool isInside(const QString &path, const QString &folder)
{
    // canonicalFilePath is empty for a path that does not exist, so a missing path or folder is
    // never inside.
    const QString real = QFileInfo(path).canonicalFilePath();
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty() || root.isEmpty())
        return false;
    // The added '/' stops "/a/bc" from counting as inside "/a/b"; a root of "/" already ends with
    // one.
    return real == root || real.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

QString settingsFile() { return resolve(QStringLiteral("Default.ini")); }
QString mainDatabase() { return resolve(QStringLiteral("\\data\\data.mdb")); }
QString goodsLibrary() { return resolve(QStringLiteral("\\data\\SP.mdb")); }
QString printFormatFolder() { return resolve(QStringLiteral("PrintFormat\\")); }

} // namespace Paths
