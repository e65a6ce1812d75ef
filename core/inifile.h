#pragma once

#include <QString>
#include <QStringList>

// A Windows-style INI file: section and key names match without regard to case, the order of
// lines and keys we do not know are kept, and every save replaces the file atomically.
class IniFile
{
public:
    explicit IniFile(QString path);

    // Re-reads the file; a missing file is an empty one.
    void reload();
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
    int findSection(const QString &section) const;
    int findKey(int sectionLine, const QString &key) const;
    int sectionEnd(int sectionLine) const;

    QString m_path;
    QStringList m_lines;
};
