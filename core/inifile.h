#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// A Windows-style INI file: section and key names match without regard to case, the order of
// lines and keys we do not know are kept, and every save replaces the file atomically.
class IniFile
{
public:
    explicit IniFile(QString path);

    // No settings file or template comes near this; a larger one (or one that cannot be read)
    // is read as empty, with a problem(), and never saved over.
    static constexpr qint64 MaxFileBytes = 1 << 20;

    // Re-reads the file; a missing file is an empty one.
    void reload();
    // Why the file was not read (past MaxFileBytes, not a plain file, unreadable), naming it and
    // the limit; empty when it was read or is missing.
    const QString &problem() const { return m_problem; }
    // Writes the file atomically; false when it could not be written (the old file stays as it
    // was), with the reason in `error`.
    bool save(QString *error = nullptr) const;

    bool contains(const QString &section, const QString &key) const;
    // The stored value (at most 2047 characters), or `fallback` when the key is missing.
    QString value(const QString &section, const QString &key, const QString &fallback = {}) const;
    void setValue(const QString &section, const QString &key, const QString &value);
    // The keys of a section as written, in file order (every occurrence of the section).
    QStringList keys(const QString &section) const;
    void remove(const QString &section, const QString &key);

    const QString &path() const { return m_path; }

    // One-shot helpers: read the file now, or change one key and save at once.
    static QString read(const QString &path, const QString &section, const QString &key,
                        const QString &fallback = {});
    static bool write(const QString &path, const QString &section, const QString &key,
                      const QString &value, QString *error = nullptr);

private:
    // Where each section and key is, found in one pass over the lines; made again after
    // every change, so each lookup costs no more than a hash.
    void index();
    int findSection(const QString &section) const;
    int findKey(const QString &section, const QString &key) const;
    int sectionEnd(int sectionLine) const;

    QString m_path;
    QString m_problem;
    QStringList m_lines;
    QHash<QString, int> m_firstSection;      // folded name -> its first header line
    QHash<QString, QList<int>> m_sections;   // folded name -> every header line, in file order
    QHash<QString, int> m_firstKey;          // folded "section\nkey" -> the first line holding it
    QHash<int, int> m_sectionEnds;           // header line -> the line after its section
};
