#pragma once

#include "core/rowreader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <functional>
#include <vector>

class Database;

// The rows of one report run, read into memory and held column by column: a number column is
// one array of doubles (NaN for a missing value), a text column one buffer of UTF-8 texts with
// an offset per row, rows that repeat a text pointing at the same one. A year of sales lines fits
// in about 250 megabytes, and the quick filter and the sums run over the arrays without making
// a value per cell.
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
    // The same through any reader of a statement (a further connection's, say).
    using Source = std::function<void(const RowReader::Begin &begin, const RowReader::Row &row)>;
    void read(const Source &source);
    // Appends the rows of `parts`, in order, and empties them: the tables a statement's reads of
    // parts of its rows gave. A part with no rows adds nothing. When a part with rows holds its
    // columns otherwise than this table (a column read as a number in one and as a text in the
    // other), nothing changes and the answer is false. Throws std::bad_alloc.
    bool join(std::vector<ReportTable> &parts);
    void addColumn(const QString &name, Storage storage);
    void appendRow(const RowReader::Cell *cells);
    void renameColumn(int column, const QString &name) { m_columns[column].name = name; }
    // Replaces every value of a text column by `map` of it.
    void mapText(int column, const std::function<QString(const QString &)> &map);

private:
    // A column's values, one after another. A year of lines appends some twenty-five million
    // cells: the append is inline, and growing reallocates in place where it can (a large block
    // is remapped, not copied and touched again, as a vector's would be).
    template <typename T>
    class Block
    {
        static_assert(std::is_trivially_copyable_v<T>);

    public:
        Block() = default;
        Block(const Block &other) { *this = other; }
        Block(Block &&other) noexcept { swap(other); }
        Block &operator=(const Block &other)
        {
            if (this != &other) {
                m_size = 0;
                append(other.m_data, other.m_size);
            }
            return *this;
        }
        Block &operator=(Block &&other) noexcept
        {
            Block gone(std::move(other));
            swap(gone);
            return *this;
        }
        ~Block() { release(); }

        const T *data() const { return m_data; }
        std::size_t size() const { return m_size; }
        bool empty() const { return m_size == 0; }
        const T &operator[](std::size_t i) const { return m_data[i]; }
        const T &back() const { return m_data[m_size - 1]; }
        void push_back(T value)
        {
            if (m_size == m_capacity)
                grow(1);
            m_data[m_size++] = value;
        }
        void append(const T *values, std::size_t n)
        {
            if (n > m_capacity - m_size)
                grow(n);
            if (n)
                std::memcpy(m_data + m_size, values, n * sizeof(T));
            m_size += n;
        }
        // Room for n more values at the end, to be written through the pointer.
        T *extend(std::size_t n)
        {
            if (n > m_capacity - m_size)
                grow(n);
            T *at = m_data + m_size;
            m_size += n;
            return at;
        }
        void assign(std::size_t n, T value)
        {
            m_size = 0;
            if (n > m_capacity)
                grow(n);
            std::fill(m_data, m_data + n, value);
            m_size = n;
        }
        void reserve(std::size_t n)
        {
            if (n > m_capacity)
                grow(n - m_size);
        }
        void squeeze()
        {
            if (m_capacity > m_size)
                resizeBlock(m_size);
        }

    private:
        void swap(Block &other) noexcept
        {
            std::swap(m_data, other.m_data);
            std::swap(m_size, other.m_size);
            std::swap(m_capacity, other.m_capacity);
            std::swap(m_mapped, other.m_mapped);
            std::swap(m_mappedBytes, other.m_mappedBytes);
        }
        void grow(std::size_t more)
        {
            if (more > std::numeric_limits<quint32>::max() - m_size)
                throw std::bad_alloc(); // beyond what a row's offset can address
            resizeBlock(std::max({m_size + more, m_capacity * 2, 4096 / sizeof(T)}));
        }
        void resizeBlock(std::size_t capacity)
        {
            // A large block is mapped on its own: its pages go back to the system when it is
            // freed, and growing it remaps them. From the heap, the blocks of parts read on
            // several threads leave their freed space behind in each thread's arena (a year's
            // lines read in parts held some 200 megabytes more at their peak).
            const std::size_t bytes = capacity * sizeof(T);
            if (capacity == 0) {
                release();
                m_data = nullptr;
            } else if (m_mapped || bytes >= MapFrom) {
                const std::size_t length = (bytes + PageBytes - 1) / PageBytes * PageBytes;
                void *block = m_mapped ? mapAgain(m_data, m_mappedBytes, length) : mapNew(length);
                if (!block)
                    throw std::bad_alloc();
                if (!m_mapped) {
                    if (m_size)
                        std::memcpy(block, m_data, m_size * sizeof(T));
                    std::free(m_data);
                }
                m_data = static_cast<T *>(block);
                m_mapped = true;
                m_mappedBytes = length;
                capacity = length / sizeof(T);
            } else if (void *block = std::realloc(m_data, bytes)) {
                m_data = static_cast<T *>(block);
            } else {
                throw std::bad_alloc();
            }
            m_capacity = capacity;
        }
        void release() noexcept
        {
            if (m_mapped)
                unmap(m_data, m_mappedBytes);
            else
                std::free(m_data);
            m_mapped = false;
            m_mappedBytes = 0;
        }

        T *m_data = nullptr;
        std::size_t m_size = 0;
        std::size_t m_capacity = 0;
        bool m_mapped = false;
        std::size_t m_mappedBytes = 0;
    };
    static constexpr std::size_t PageBytes = 4096;
    static constexpr std::size_t MapFrom = 256 * 1024;
    // Mapped blocks (nullptr when there is no memory).
    static void *mapNew(std::size_t bytes);
    static void *mapAgain(void *block, std::size_t bytes, std::size_t newBytes);
    static void unmap(void *block, std::size_t bytes) noexcept;

    // A text column holds each text once where it can: most texts of a year of lines repeat
    // (the document's date, number and customer on each of its lines, a goods' name, unit and
    // maker on each sale of it), so a row points at an entry written for an earlier row.
    struct Recent
    {
        quint32 hash = 0;
        quint32 entry = 0; // entry's offset + 1; 0 for an empty slot
    };
    struct Column
    {
        QString name;
        Storage storage = Storage::Text;
        Block<double> numbers;
        Block<char> chars;          // entries: the text's length as a base-128 varint, then its bytes
        Block<quint32> offsets;     // row r's entry starts at chars[offsets[r]]
        // While rows are added: entries by hash of their text, the last row's text, and how
        // often a text was found.
        std::vector<Recent> recent;
        bool remembering = true;
        quint32 lookups = 0;
        quint32 found = 0;
        std::size_t lastBytes = 0;
        std::size_t lastLength = std::size_t(-1);
    };
    QByteArrayView utf8(int row, int column) const;
    static QByteArrayView entryText(const Column &c, quint32 offset);
    static void appendText(Column &c, QByteArrayView text);
    // A flag per byte of the column's entries, set at the start of each entry `holds` accepts.
    static std::vector<bool> entriesHolding(const Column &c, const std::function<bool(QByteArrayView)> &holds);

    std::vector<Column> m_columns;
    int m_rows = 0;
};
