#include "core/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString &overrideFolder()
{
    static QString folder;
    return folder;
}

QString matchComponent(const QString &parent, const QString &name)
{
    const QDir dir(parent.isEmpty() ? QStringLiteral("/") : parent);
    if (name == QLatin1String(".") || name == QLatin1String("..") || dir.exists(name))
        return name;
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
    overrideFolder() = folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
}

QString normalize(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool absolute = p.startsWith(QLatin1Char('/'));
    const QStringList parts = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString result = absolute ? QString() : QDir::currentPath();
    for (const QString &part : parts) {
        const QString matched = matchComponent(result, part);
        result += QLatin1Char('/') + matched;
    }
    if (result.isEmpty())
        result = QStringLiteral("/");
    return QDir::cleanPath(result);
}

QString resolve(const QString &literal)
{
    QString tail = literal;
    tail.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return normalize(programFolder() + QLatin1Char('/') + tail);
}

QString settingsFile() { return resolve(QStringLiteral("Default.ini")); }
QString mainDatabase() { return resolve(QStringLiteral("\\data\\data.mdb")); }
QString goodsLibrary() { return resolve(QStringLiteral("\\data\\SP.mdb")); }
QString printFormatFolder() { return resolve(QStringLiteral("PrintFormat\\")); }

} // namespace Paths
