/*
 * Caches the GG_DJ rows of one print code for the print-format dialog. load replaces the cache and
 * clears the modified flag, and the setters edit a row in place and set it. save checks every file
 * name before writing all rows in one transaction, and clears the flag only on success.
 */
#include "ui/printformats/printformattable.h"

#include "core/database.h"
#include "core/report/printformats.h"

#include <QFileInfo>

void PrintFormatTable::load(const QString &code)
{
    m_rows.clear();
    m_modified = false;
    const QVector<QSqlRecord> records =
        m_db.rows(QStringLiteral("select DM, MC, DZ from GG_DJ where DM=? order by DM"), {code});
    for (const QSqlRecord &r : records)
        m_rows.append({r.value(0).toString(), r.value(1).toString(), r.value(2).toString()});
}

void PrintFormatTable::clear()
{
    m_rows.clear();
    m_modified = false;
}

void PrintFormatTable::setName(int row, const QString &name)
{
    // An index outside the cache is ignored and leaves the flag as it was.
    if (row < 0 || row >= m_rows.size())
        return;
    m_modified = true;
    m_rows[row].name = name;
}

void PrintFormatTable::setFile(int row, const QString &file)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_modified = true;
    m_rows[row].file = file;
}

QString PrintFormatTable::fileNameOnly(const QString &chosenPath)
{
    QString path = chosenPath;
    // Backslashes become slashes so that QFileInfo splits a Windows path on any platform, e.g.
    // "D:\fmt\sale.frf" gives "sale.frf".
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QFileInfo(path).fileName();
}

bool PrintFormatTable::save(QString *error, int *refusedRow)
{
    if (refusedRow)
        *refusedRow = -1;
    // Every row is checked before any update, so a bad name in the last row still leaves the
    // database untouched.
    for (int r = 0; r < m_rows.size(); ++r) {
        const QString refusal = PrintFormats::fileNameRefusal(m_rows.at(r).file);
        if (!refusal.isEmpty()) {
            if (error)
                *error = refusal;
            if (refusedRow)
                *refusedRow = r;
            return false;
        }
    }
    try {
        Transaction transaction(m_db);
        for (const Row &row : m_rows)
            m_db.execute(QStringLiteral("update GG_DJ set MC=?, DZ=? where DM=?"), {row.name, row.file, row.code});
        transaction.commit();
    } catch (const DbError &e) {
        if (error)
            *error = e.text();
        return false;
    }
    m_modified = false;
    return true;
}
