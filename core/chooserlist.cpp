#include "core/chooserlist.h"

#include "core/database.h"
#include "core/gridmodel.h"

#include "core/pagedtablelist.h"

#include <QScopedValueRollback>
#include <QSqlRecord>
#include <QTimer>

#include <bit>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
// Separates the fields of a row's filter key, so typed text never matches across two fields
// or two rows.
constexpr QChar KeySeparator(0x1F);
// The first page of a list read by pages fills a screen many times over; the pages read while
// idle are larger, each still short enough for a keystroke not to wait on it.
constexpr int FirstPageRows = 200;
constexpr int IdlePageRows = 2000;
// A list just loaded is about to be shown: its first page read while idle waits this long, so the
// window showing it paints first and the first keys typed into its filter do not wait behind
// page reads (two of them came before the customer chooser's first paint).
constexpr int IdleStartMs = 50;

// Where `key` (not empty) first occurs in `text` from `from` on, -1 if nowhere. The keys of a
// whole list are millions of characters searched at every keystroke, for a text whose first
// character may be in every row (a digit, the first character of a common name): its first two
// characters are looked for together, eight places at a time.
qsizetype findInKeys(QStringView text, QStringView key, qsizetype from)
{
    const qsizetype n = text.size();
    const qsizetype m = key.size();
    if (m == 1)
        return text.indexOf(key.front(), from);
    const char16_t *t = text.utf16();
    const char16_t c0 = key.at(0).unicode();
    const char16_t c1 = key.at(1).unicode();
    const QStringView rest = key.mid(2);
    auto matchesAt = [&](qsizetype i) { return text.mid(i + 2, rest.size()) == rest; };
    qsizetype i = from;
#ifdef __SSE2__
    const __m128i first = _mm_set1_epi16(short(c0));
    const __m128i second = _mm_set1_epi16(short(c1));
    for (; i + 8 < n; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + i + 1));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, first), _mm_cmpeq_epi16(b, second))));
        while (mask) {
            const qsizetype at = i + std::countr_zero(mask) / 2;
            if (at + m <= n && matchesAt(at))
                return at;
            mask &= mask - 1;
            mask &= mask - 1; // both bytes of one 16-bit lane
        }
    }
#endif
    for (; i + m <= n; ++i) {
        if (t[i] == c0 && t[i + 1] == c1 && matchesAt(i))
            return i;
    }
    return -1;
}

} // namespace

ChooserList::ChooserList(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void ChooserList::setColumns(const QVector<Column> &columns)
{
    m_columns = columns;
}

void ChooserList::setFilterFields(const QStringList &fields)
{
    m_filterFields = fields;
    const QScopedValueRollback resetting(m_resetting, true);
    beginResetModel();
    rebuildKeys();
    applyFilter(false);
    endResetModel();
}

void ChooserList::setPriceFormat(const QString &format)
{
    if (format == m_priceFormat)
        return;
    m_priceFormat = format;
}

void ChooserList::load(const Database &db, const QString &sql, const QVariantList &params)
{
    stopPaging();
    QSqlQuery query = db.exec(sql, params);
    const QStringList names = db.fieldNames(query.record(), sql);
    // The server's own key column is no field of ours: neither shown nor exported.
    QStringList fields;
    QVector<int> taken;
    for (int i = 0; i < names.size(); ++i) {
        if (db.isServer() && Database::isSurrogateKey(names.at(i)))
            continue;
        fields.append(names.at(i));
        taken.append(i);
    }
    QVector<QVector<QVariant>> rows;
    const int n = int(taken.size());
    while (query.next()) {
        QVector<QVariant> row(n);
        for (int i = 0; i < n; ++i)
            row[i] = query.value(taken.at(i));
        rows.append(std::move(row));
    }
    query.finish();
    setRows(fields, std::move(rows));
}

void ChooserList::setRows(const QStringList &fields, QVector<QVector<QVariant>> rows)
{
    const QScopedValueRollback resetting(m_resetting, true);
    beginResetModel();
    m_fields = fields;
    m_fieldIndex.clear();
    for (int i = 0; i < m_fields.size(); ++i)
        m_fieldIndex.insert(m_fields.at(i).toUpper(), i);
    m_rows = std::move(rows);
    rebuildKeys();
    applyFilter(false);
    endResetModel();
}

void ChooserList::clear()
{
    stopPaging();
    setRows(m_fields, {});
}

void ChooserList::loadByPages(const Database &db, const QString &select, const QVariantList &params,
                              const QStringList &keys, bool readRestWhenIdle)
{
    stopPaging();
    KeysetPage::Page first = KeysetPage::read(db, KeysetPage::next(db, select, params, keys, {}, FirstPageRows));
    setRows(first.fields, std::move(first.rows));
    if (m_rows.size() < FirstPageRows)
        return;
    m_pages = {&db, select, params, keys, {}, readRestWhenIdle, {}};
    for (const QString &key : keys)
        m_pages.keyColumns << fieldIndex(key.mid(key.lastIndexOf(QLatin1Char('.')) + 1));
    if (readRestWhenIdle)
        readPageWhenIdle(IdleStartMs);
}

void ChooserList::readRest()
{
    m_pages.failure.clear();
    while (!isComplete())
        readPage(IdlePageRows);
}

void ChooserList::stopReadingWhenIdle()
{
    m_pages.whenIdle = false;
    if (m_idleTimer)
        m_idleTimer->stop();
}

void ChooserList::stopPaging()
{
    m_pages = {};
    if (m_idleTimer)
        m_idleTimer->stop();
}

void ChooserList::readPageWhenIdle(int delayMs)
{
    if (!m_idleTimer) {
        m_idleTimer = new QTimer(this);
        m_idleTimer->setSingleShot(true);
        connect(m_idleTimer, &QTimer::timeout, this, [this] {
            try {
                readPage(IdlePageRows);
            } catch (const DbError &e) {
                pageReadFailed(e.text());
                return;
            }
            if (!isComplete() && m_pages.whenIdle)
                m_idleTimer->start(0);
        });
    }
    m_idleTimer->start(delayMs);
}

void ChooserList::readPage(int pageRows)
{
    if (isComplete())
        return;
    QVector<QVariant> last;
    if (!m_rows.isEmpty()) {
        for (int c : std::as_const(m_pages.keyColumns))
            last << m_rows.last().value(c);
    }
    KeysetPage::Page page = KeysetPage::read(
        *m_pages.db, KeysetPage::next(*m_pages.db, m_pages.select, m_pages.params, m_pages.keys, last, pageRows));
    const int first = int(m_rows.size());
    m_rows.append(std::move(page.rows));
    if (m_rows.size() - first < pageRows)
        stopPaging();
    appendKeys(first);
    QVector<int> shown;
    if (m_filterKey.isEmpty()) {
        for (int i = first; i < m_rows.size(); ++i)
            shown.append(i);
    } else {
        for (int i = first; i < m_rows.size(); ++i) {
            if (rowHasFilter(i))
                shown.append(i);
        }
    }
    if (shown.isEmpty())
        return;
    const int at = int(m_visible.size());
    beginInsertRows({}, at, at + int(shown.size()) - 1);
    m_visible.append(shown);
    endInsertRows();
}

bool ChooserList::canFetchMore(const QModelIndex &parent) const
{
    // A view asks from inside the reset's signals too; the rows then come on its next request.
    return !parent.isValid() && !isComplete() && !m_resetting && m_pages.failure.isEmpty();
}

void ChooserList::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    try {
        readPage(IdlePageRows);
    } catch (const DbError &e) {
        pageReadFailed(e.text());
    }
}

void ChooserList::pageReadFailed(const QString &reason)
{
    // The rows read stay and the list is not taken for whole: the filter and a pick read the
    // rest before they find nothing. No read is tried again unasked (a view asks as it paints).
    m_pages.failure = reason;
    if (m_idleTimer)
        m_idleTimer->stop();
    emit readFailed(QStringLiteral("读取数据失败！列表只读出了 %1 行，其余的行没有读出，过滤找不到其中的行。\n%2")
                        .arg(m_rows.size())
                        .arg(reason));
}

void ChooserList::setFilterText(const QString &text)
{
    const QString key = text.toUpper();
    // Text that contains the old text can only keep rows the old text kept.
    const bool narrow = !m_filterKey.isEmpty() && key.contains(m_filterKey);
    m_filterText = text;
    m_filterKey = key;
    const QScopedValueRollback resetting(m_resetting, true);
    beginResetModel();
    applyFilter(narrow);
    endResetModel();
}

bool ChooserList::hasField(const QString &field) const
{
    return fieldIndex(field) >= 0;
}

int ChooserList::fieldIndex(const QString &field) const
{
    return m_fieldIndex.value(field.toUpper(), -1);
}

QVariant ChooserList::value(int row, const QString &field) const
{
    const int f = fieldIndex(field);
    if (f < 0 || row < 0 || row >= m_visible.size())
        return {};
    return m_rows.at(m_visible.at(row)).at(f);
}

void ChooserList::rebuildKeys()
{
    m_keyText.clear();
    m_keyStart = {0};
    appendKeys(0);
}

void ChooserList::appendKeys(int first)
{
    QVector<int> idx;
    for (const QString &f : std::as_const(m_filterFields)) {
        const int i = fieldIndex(f);
        if (i >= 0)
            idx.append(i);
    }
    m_keyStart.reserve(m_rows.size() + 1);
    for (int r = first; r < m_rows.size(); ++r) {
        const QVector<QVariant> &row = m_rows.at(r);
        for (int i : std::as_const(idx)) {
            m_keyText += row.at(i).toString().toUpper();
            m_keyText += KeySeparator;
        }
        if (idx.isEmpty())
            m_keyText += KeySeparator;
        m_keyStart.append(m_keyText.size());
    }
}

bool ChooserList::rowHasFilter(int row) const
{
    const qsizetype begin = m_keyStart.at(row);
    return findInKeys(QStringView(m_keyText).mid(begin, m_keyStart.at(row + 1) - begin), m_filterKey, 0) >= 0;
}

void ChooserList::applyFilter(bool narrow)
{
    if (m_filterKey.isEmpty()) {
        m_visible.resize(m_rows.size());
        for (int i = 0; i < m_rows.size(); ++i)
            m_visible[i] = i;
        return;
    }
    QVector<int> kept;
    if (narrow) {
        for (int i : std::as_const(m_visible)) {
            if (rowHasFilter(i))
                kept.append(i);
        }
    } else {
        // One search through all keys: a hit names its row, and the search goes on at the next
        // row. The filter text never holds the separator, so no hit spans two rows.
        const QStringView all(m_keyText);
        const QStringView key(m_filterKey);
        qsizetype from = 0;
        while (true) {
            const qsizetype hit = findInKeys(all, key, from);
            if (hit < 0)
                break;
            const int row = int(std::upper_bound(m_keyStart.cbegin(), m_keyStart.cend(), hit) - m_keyStart.cbegin()) - 1;
            kept.append(row);
            from = m_keyStart.at(row + 1);
        }
    }
    m_visible = std::move(kept);
}

GridColumn ChooserList::gridColumn(const Column &column) const
{
    // Names and barcodes are longer than the other fields.
    static const QStringList wide{QStringLiteral("MC"), QStringLiteral("SPMC"), QStringLiteral("TXM")};
    GridColumn g = GridColumn::text(column.field, column.caption,
                                    wide.contains(column.field, Qt::CaseInsensitive) ? 120 : 80);
    switch (column.format) {
    case Format::Fixed2:
        g.kindIs(ColumnKind::Number).format(QStringLiteral("#0.00"));
        break;
    case Format::Price:
        g.kindIs(ColumnKind::Number).format(m_priceFormat);
        break;
    case Format::Date:
        g.kindIs(ColumnKind::Date);
        break;
    case Format::Plain:
        break;
    }
    if (column.hidden)
        g.hidden();
    return g;
}

QVector<GridColumn> ChooserList::gridColumns() const
{
    QVector<GridColumn> out;
    for (const Column &c : m_columns)
        out.append(gridColumn(c));
    return out;
}

QString ChooserList::displayText(int row, int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    const GridColumn g = gridColumn(m_columns.at(column));
    const QVariant v = value(row, g.field);
    ColumnKind kind = g.kind;
    if (kind == ColumnKind::Auto) {
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Int:
        case QMetaType::LongLong:
            kind = ColumnKind::Number;
            break;
        default:
            kind = ColumnKind::Text;
        }
    }
    return DataGridModel::displayText(v, kind, g.displayFormat);
}

int ChooserList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

int ChooserList::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant ChooserList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_rows.at(m_visible.at(index.row())).at(index.column());
}

QVariant ChooserList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_fields.size())
        return m_fields.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ChooserList::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
