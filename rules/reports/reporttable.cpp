#include "rules/reports/reporttable.h"

#include "core/database.h"
#include "core/decimal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <utility>

namespace {

constexpr double Missing = std::numeric_limits<double>::quiet_NaN();

char foldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Whether `hay` contains `needle` (already folded), ASCII letters compared without case. On UTF-8
// a byte match is a character match: no character's bytes occur inside another's.
bool containsFolded(QByteArrayView hay, QByteArrayView needle)
{
    const qsizetype n = needle.size();
    if (n == 0)
        return true;
    const char first = needle.at(0);
    for (qsizetype i = 0; i + n <= hay.size(); ++i) {
        if (foldAscii(hay.at(i)) != first)
            continue;
        qsizetype k = 1;
        while (k < n && foldAscii(hay.at(i + k)) == needle.at(k))
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

// A needle whose only letters with case are ASCII can be matched on the stored bytes.
bool bytesWillDo(const QString &needle)
{
    for (QChar c : needle)
        if (c.unicode() >= 0x80 && (c.toLower() != c || c.toUpper() != c || c.toCaseFolded() != c))
            return false;
    return true;
}

double parsedNumber(QByteArrayView text)
{
    bool ok = false;
    const double v = text.toByteArray().trimmed().toDouble(&ok);
    return ok ? Decimal::quantize(v) : Missing;
}

} // namespace

ReportTable::Chars::Chars(const Chars &other)
{
    resizeBlock(other.m_size);
    if (other.m_size)
        std::memcpy(m_data, other.m_data, other.m_size);
    m_size = other.m_size;
}

ReportTable::Chars::Chars(Chars &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_size(std::exchange(other.m_size, 0))
    , m_capacity(std::exchange(other.m_capacity, 0))
{
}

ReportTable::Chars &ReportTable::Chars::operator=(Chars other) noexcept
{
    std::swap(m_data, other.m_data);
    std::swap(m_size, other.m_size);
    std::swap(m_capacity, other.m_capacity);
    return *this;
}

ReportTable::Chars::~Chars()
{
    std::free(m_data);
}

void ReportTable::Chars::grow(std::size_t more)
{
    if (more > std::numeric_limits<quint32>::max() - m_size)
        throw std::bad_alloc(); // a row's offset would not fit
    resizeBlock(std::max({m_size + more, m_capacity * 2, std::size_t(4096)}));
}

void ReportTable::Chars::squeeze()
{
    if (m_capacity > m_size)
        resizeBlock(m_size);
}

void ReportTable::Chars::resizeBlock(std::size_t capacity)
{
    if (capacity == 0) {
        std::free(m_data);
        m_data = nullptr;
        m_capacity = 0;
        return;
    }
    void *block = std::realloc(m_data, capacity);
    if (!block)
        throw std::bad_alloc();
    m_data = static_cast<char *>(block);
    m_capacity = capacity;
}

QStringList ReportTable::columnNames() const
{
    QStringList names;
    for (const Column &c : m_columns)
        names << c.name;
    return names;
}

int ReportTable::columnOf(const QString &name) const
{
    for (int i = 0; i < int(m_columns.size()); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QByteArrayView ReportTable::utf8(int row, int column) const
{
    const Column &c = m_columns[column];
    const quint32 from = c.offsets[row];
    return QByteArrayView(c.chars.data() + from, c.offsets[row + 1] - from);
}

QVariant ReportTable::value(int row, int column) const
{
    const Column &c = m_columns[column];
    if (c.storage == Storage::Number) {
        const double v = c.numbers[row];
        return std::isnan(v) ? QVariant() : QVariant(v);
    }
    return QString::fromUtf8(utf8(row, column));
}

QString ReportTable::text(int row, int column) const
{
    const Column &c = m_columns[column];
    if (c.storage == Storage::Number) {
        const double v = c.numbers[row];
        return std::isnan(v) ? QString() : Decimal::toText(v);
    }
    return QString::fromUtf8(utf8(row, column));
}

double ReportTable::number(int row, int column) const
{
    const Column &c = m_columns[column];
    return c.storage == Storage::Number ? c.numbers[row] : Missing;
}

bool ReportTable::contains(int row, const QVector<int> &columns, QByteArrayView folded) const
{
    for (int column : columns) {
        const Column &c = m_columns[column];
        if (c.storage == Storage::Text) {
            if (containsFolded(utf8(row, column), folded))
                return true;
        } else if (const double v = c.numbers[row]; !std::isnan(v)) {
            if (containsFolded(Decimal::toText(v).toLatin1(), folded))
                return true;
        }
    }
    return false;
}

QVector<int> ReportTable::matching(const QVector<int> &columns, const QString &needle) const
{
    QVector<int> rows;
    if (needle.isEmpty()) {
        rows.reserve(m_rows);
        for (int r = 0; r < m_rows; ++r)
            rows.append(r);
        return rows;
    }
    if (bytesWillDo(needle)) {
        QByteArray folded = needle.toUtf8();
        for (char &c : folded)
            c = foldAscii(c);
        for (int r = 0; r < m_rows; ++r)
            if (contains(r, columns, folded))
                rows.append(r);
        return rows;
    }
    for (int r = 0; r < m_rows; ++r) {
        for (int column : columns) {
            if (text(r, column).contains(needle, Qt::CaseInsensitive)) {
                rows.append(r);
                break;
            }
        }
    }
    return rows;
}

std::int64_t ReportTable::sumMicros(int column, const QVector<int> &rows) const
{
    const Column &c = m_columns[column];
    if (c.storage != Storage::Number)
        return 0;
    std::int64_t sum = 0;
    for (int r : rows) {
        const double v = c.numbers[r];
        if (!std::isnan(v))
            sum += std::llround(v * 1e6);
    }
    return sum;
}

void ReportTable::read(const Database &db, const QString &sql, const QVariantList &params)
{
    // The server's key column that "select *" adds is no column of the report.
    QVector<int> kept;
    bool skips = false;
    QVector<RowReader::Cell> keptCells;
    RowReader::read(
        db, sql, params,
        [&](const QVector<RowReader::Column> &columns) {
            const bool adding = m_columns.empty();
            for (int i = 0; i < columns.size(); ++i) {
                const RowReader::Column &c = columns.at(i);
                if (Database::isSurrogateKey(c.name)) {
                    skips = true;
                    continue;
                }
                kept << i;
                if (adding)
                    addColumn(c.name, c.number ? Storage::Number : Storage::Text);
            }
            keptCells.resize(kept.size());
        },
        [&](const RowReader::Cell *cells) {
            if (!skips) {
                appendRow(cells);
                return;
            }
            for (int i = 0; i < kept.size(); ++i)
                keptCells[i] = cells[kept.at(i)];
            appendRow(keptCells.constData());
        });
    for (Column &c : m_columns) {
        c.numbers.shrink_to_fit();
        c.chars.squeeze();
        c.offsets.shrink_to_fit();
    }
}

void ReportTable::addColumn(const QString &name, Storage storage)
{
    Column c;
    c.name = name;
    c.storage = storage;
    if (storage == Storage::Number)
        c.numbers.assign(size_t(m_rows), Missing);
    else
        c.offsets.assign(size_t(m_rows) + 1, 0);
    m_columns.push_back(std::move(c));
}

void ReportTable::appendRow(const RowReader::Cell *cells)
{
    using Kind = RowReader::Cell::Kind;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        Column &c = m_columns[i];
        const RowReader::Cell &cell = cells[i];
        if (c.storage == Storage::Number) {
            c.numbers.push_back(cell.kind == Kind::Number ? Decimal::quantize(cell.number)
                                : cell.kind == Kind::Text ? parsedNumber(cell.utf8)
                                                          : Missing);
        } else {
            if (cell.kind == Kind::Text) {
                c.chars.append(cell.utf8.data(), std::size_t(cell.utf8.size()));
            } else if (cell.kind == Kind::Number) {
                const QByteArray text = Decimal::toText(cell.number).toUtf8();
                c.chars.append(text.constData(), std::size_t(text.size()));
            }
            c.offsets.push_back(quint32(c.chars.size()));
        }
    }
    ++m_rows;
}

void ReportTable::mapText(int column, const std::function<QString(const QString &)> &map)
{
    Column &c = m_columns[column];
    if (c.storage != Storage::Text)
        return;
    Chars chars;
    std::vector<quint32> offsets{0};
    offsets.reserve(size_t(m_rows) + 1);
    for (int r = 0; r < m_rows; ++r) {
        const QByteArray text = map(QString::fromUtf8(utf8(r, column))).toUtf8();
        chars.append(text.constData(), std::size_t(text.size()));
        offsets.push_back(quint32(chars.size()));
    }
    chars.squeeze();
    c.chars = std::move(chars);
    c.offsets = std::move(offsets);
}
