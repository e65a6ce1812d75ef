/*
 * Keeps an INI-style file as a list of text lines plus hash indexes of where each section and key
 * sits, and writes the lines back as UTF-8 with CRLF endings. reload fills the lines, and index
 * rebuilds all four hashes in one pass. Every edit that inserts or removes a line calls index
 * again, since each stored position is a line number. A failed read leaves m_problem set and the
 * lines empty, and save then refuses to write.
 */
#include "core/inifile.h"

#include "core/gbk.h"
#include "core/paths.h"
#include "core/savefile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr int MaxValueLength = 2047;

// The name is the text between the leading '[' and the first ']', trimmed, and anything after ']'
// is ignored: "  [ Dl ] x" gives "Dl", and "[]" is a section with an empty name.
bool isSectionLine(const QString &line, QString *name = nullptr)
{
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')))
        return false;
    const int close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return false;
    if (name)
        *name = t.mid(1, close - 1).trimmed();
    return true;
}

// The key is the text before the first '=' and the value everything after it, both trimmed: "Name
// = a=b" gives "Name" and "a=b". A line with no '=', or with only spaces before it, is not a key
// line.
bool splitKeyLine(const QString &line, QString *key, QString *value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return false;
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    *key = line.left(eq).trimmed();
    if (value)
        *value = line.mid(eq + 1).trimmed();
    return !key->isEmpty();
}

} // namespace

IniFile::IniFile(QString path)
    : m_path(std::move(path))
{
    reload();
}

void IniFile::reload()
{
    m_lines.clear();
    m_problem.clear();
    QByteArray bytes;
    // A missing file is an empty one; a huge one, a device or one that cannot be read is not
    // read at all.
    if (QFileInfo::exists(m_path)) {
        if (!Paths::readBounded(m_path, MaxFileBytes, &bytes, &m_problem)) {
            // Never empty: it keeps the file from being saved over.
            if (m_problem.isEmpty())
                m_problem = m_path;
        } else {
            QString text = Gbk::decodeTextFile(bytes);
            if (text.startsWith(QChar(0xFEFF)))
                text.remove(0, 1);
            text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            m_lines = text.split(QLatin1Char('\n'));
            // Save ends every line with CRLF, so a saved file splits into a final empty string;
            // dropping it keeps each load and save from adding one more blank line.
            while (!m_lines.isEmpty() && m_lines.last().isEmpty())
                m_lines.removeLast();
        }
    }
    index();
}

void IniFile::index()
{
    m_firstSection.clear();
    m_sections.clear();
    m_firstKey.clear();
    m_sectionEnds.clear();
    QString current; // folded name of the section the lines are in
    // -1 while no header has been seen, so key lines above the first section are kept but never
    // indexed.
    int header = -1;
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString &line = m_lines.at(i);
        QString name;
        if (isSectionLine(line, &name)) {
            if (header >= 0)
                m_sectionEnds.insert(header, i);
            header = i;
            current = name.toCaseFolded();
            if (!m_firstSection.contains(current))
                m_firstSection.insert(current, i);
            m_sections[current].append(i);
            continue;
        }
        QString key;
        if (header >= 0 && splitKeyLine(line, &key, nullptr)) {
            // A section may appear twice in a hand-edited file; the first holding the key wins.
            const QString id = current + QLatin1Char('\n') + key.toCaseFolded();
            if (!m_firstKey.contains(id))
                m_firstKey.insert(id, i);
        }
    }
    if (header >= 0)
        m_sectionEnds.insert(header, int(m_lines.size()));
}

bool IniFile::save(QString *error) const
{
    if (!m_problem.isEmpty()) {
        // Saving would drop every line the file held.
        if (error)
            *error = m_problem;
        return false;
    }
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("无法保存文件 %1：%2").arg(m_path, file.errorString());
        return false;
    }
    QByteArray bytes;
    for (const QString &line : m_lines) {
        // Lines are written as UTF-8, whatever encoding reload decoded them from, and with no
        // byte-order mark.
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    if (file.write(bytes) != bytes.size())
        return SaveFile::commit(file, error);
    // The settings hold the remembered password: other users of the machine may not read them.
    // The group keeps its bits, so a till under another account of the group still reads them.
    // Every save makes a new file, so each one is set so before it takes the name.
    struct stat made{};
    // The mask keeps the owner and group bits and drops the rest: a file made as 0664 becomes
    // 0660.
    if (::fstat(file.handle(), &made) != 0 || ::fchmod(file.handle(), made.st_mode & 0770) != 0) {
        if (error)
            *error = QStringLiteral("无法保存文件 %1：%2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
        // After cancelWriting, commit discards the temporary file instead of renaming it, so the
        // old file stays in place.
        file.cancelWriting();
        file.commit();
        return false;
    }
    return SaveFile::commit(file, error);
}

int IniFile::findSection(const QString &section) const
{
    return m_firstSection.value(section.toCaseFolded(), -1);
}

int IniFile::sectionEnd(int sectionLine) const
{
    return m_sectionEnds.value(sectionLine, int(m_lines.size()));
}

int IniFile::findKey(const QString &section, const QString &key) const
{
    return m_firstKey.value(section.toCaseFolded() + QLatin1Char('\n') + key.toCaseFolded(), -1);
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    for (const int s : m_sections.value(section.toCaseFolded())) {
        const int end = sectionEnd(s);
        for (int i = s + 1; i < end; ++i) {
            QString k;
            if (splitKeyLine(m_lines.at(i), &k, nullptr))
                out << k;
        }
    }
    return out;
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    return findKey(section, key) >= 0;
}

QString IniFile::value(const QString &section, const QString &key, const QString &fallback) const
{
    const int k = findKey(section, key);
    if (k < 0)
        return fallback;
    QString name, value;
    splitKeyLine(m_lines.at(k), &name, &value);
    return value.left(MaxValueLength);
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    QString clean = value;
    // Line breaks become spaces so the value stays on its own line; otherwise a reload would read
    // the rest of it as extra lines.
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    int s = findSection(section);
    if (s < 0) {
        // A blank line separates the new section from the last one, unless the file is empty or
        // already ends with a blank line.
        if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
            m_lines.append(QString());
        m_lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        m_lines.append(key + QLatin1Char('=') + clean);
        index();
        return;
    }
    const int k = findKey(section, key);
    if (k >= 0) {
        QString existingKey;
        splitKeyLine(m_lines.at(k), &existingKey, nullptr);
        // The key keeps its spelling in the file, and no line moves, so the indexes stay valid
        // without index().
        m_lines[k] = existingKey + QLatin1Char('=') + clean;
        return;
    }
    // New keys go above the blank lines that close the first occurrence of the section. With the
    // header at 3, "a=1" at 4, a blank at 5 and the next header at 6, end becomes 5, so the blank
    // still separates the sections.
    int end = sectionEnd(s);
    while (end > s + 1 && m_lines.at(end - 1).trimmed().isEmpty())
        --end;
    m_lines.insert(end, key + QLatin1Char('=') + clean);
    index();
}

void IniFile::remove(const QString &section, const QString &key)
{
    const int k = findKey(section, key);
    if (k >= 0) {
        // Only the first line holding the key goes; a copy in a later occurrence of the section is
        // what findKey finds next.
        m_lines.removeAt(k);
        index();
    }
}

QString IniFile::read(const QString &path, const QString &section, const QString &key,
                      const QString &fallback)
{
    return IniFile(path).value(section, key, fallback);
}

bool IniFile::write(const QString &path, const QString &section, const QString &key,
                    const QString &value, QString *error)
{
    IniFile ini(path);
    ini.setValue(section, key, value);
    return ini.save(error);
}
