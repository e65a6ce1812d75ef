#pragma once

#include <QString>
#include <QVector>

class Database;

// The GG_DJ rows one caller's print code selects, cached until saved.
class PrintFormatTable
{
public:
    struct Row
    {
        QString code; // DM
        QString name; // MC
        QString file; // DZ, file name only
    };

    explicit PrintFormatTable(Database &db) : m_db(db) {}

    // The rows of `code`, matched without regard to case. Throws DbError.
    void load(const QString &code);
    void clear();
    const QVector<Row> &rows() const { return m_rows; }

    void setName(int row, const QString &name);
    void setFile(int row, const QString &file);
    // A path chosen anywhere is kept as its file name, which printing looks for in PrintFormat/.
    static QString fileNameOnly(const QString &chosenPath);

    // The unsaved-changes flag: set when a row enters editing, cleared by a successful save.
    bool isModified() const { return m_modified; }
    void markEditing() { m_modified = true; }

    // Writes the cached rows in one transaction. False with the reason; then nothing is written
    // and the cache keeps the edits. A file name that is no plain name of PrintFormat/ is refused
    // before anything is written, its row given in `refusedRow` (else -1).
    bool save(QString *error = nullptr, int *refusedRow = nullptr);

private:
    Database &m_db;
    QVector<Row> m_rows;
    bool m_modified = false;
};
