#pragma once

#include "core/rowreader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

class Database;

// The rows of one report run, read into memory and held column by column: a number column is
// one array of doubles (NaN for a missing value), a text column one buffer of UTF-8 with an
// offset per row. A year of sales lines fits in a few hundred megabytes, and the quick filter
// and the sums run over the arrays without making a value per cell.
class ReportTable
{
public:
    enum class Storage { Number, Text };

    int rowCount() const { return m_rows; }
    int columnCount() const { return int(m_columns.size()); }
    QString columnName(int column) const { return m_columns.at(column).name; }
    QStringList columnNames() const;
    // The column of that name, case ignored; -1 when none.
    int columnOf(const QString &name) const;
    Storage storage(int column) const { return m_columns.at(column).storage; }

    // The stored value: a double, a text, or an invalid QVariant for a missing number.
    QVariant value(int row, int column) const;
    // The value as text: a number in its plain form, a missing value empty.
    QString text(int row, int column) const;
    // The number of a number column; NaN when missing or in a text column.
    double number(int row, int column) const;

    // The rows whose value in one of `columns` contains `needle`, case ignored; every character
    // stands for itself. An empty needle matches every row.
    QVector<int> matching(const QVector<int> &columns, const QString &needle) const;
    // Sum of a number column over `rows`, in millionths, so it is exact (a missing value adds 0).
    std::int64_t sumMicros(int column, const QVector<int> &rows) const;

    // Building: the columns, then the rows. read() takes both from a statement, leaving out the
    // server's surrogate key (Database::SurrogateKey); it throws DbError.
    void read(const Database &db, const QString &sql, const QVariantList &params);
    void addColumn(const QString &name, Storage storage);
    void appendRow(const RowReader::Cell *cells);
    void renameColumn(int column, const QString &name) { m_columns[column].name = name; }
    // Replaces every value of a text column by `map` of it.
    void mapText(int column, const std::function<QString(const QString &)> &map);

private:
    // The bytes of a text column. A year of lines appends some fifteen million texts: the append
    // is inline, and growing reallocates in place where it can (a large block is remapped, not
    // copied and touched again).
    class Chars
    {
    public:
        Chars() = default;
        Chars(const Chars &other);
        Chars(Chars &&other) noexcept;
        Chars &operator=(Chars other) noexcept;
        ~Chars();

        const char *data() const { return m_data; }
        std::size_t size() const { return m_size; }
        void append(const char *bytes, std::size_t n)
        {
            if (n > m_capacity - m_size)
                grow(n);
            if (n)
                std::memcpy(m_data + m_size, bytes, n);
            m_size += n;
        }
        void squeeze();

    private:
        void grow(std::size_t more);
        void resizeBlock(std::size_t capacity);

        char *m_data = nullptr;
        std::size_t m_size = 0;
        std::size_t m_capacity = 0;
    };

    struct Column
    {
        QString name;
        Storage storage = Storage::Text;
        std::vector<double> numbers;
        Chars chars;                     // every text of the column, one after another
        std::vector<quint32> offsets{0}; // row r is chars[offsets[r], offsets[r + 1])
    };
    QByteArrayView utf8(int row, int column) const;
    bool contains(int row, const QVector<int> &columns, QByteArrayView folded) const;

    std::vector<Column> m_columns;
    int m_rows = 0;
};
