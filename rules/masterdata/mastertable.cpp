/*
 * Holds one master table as a Qt table model whose rows stay packed in one shared byte buffer
 * until edited, and writes edits back through cached prepared statements. reload reads the list
 * whole, or by keyset pages when page keys are set and every row has them; later pages come on an
 * idle timer or when a view asks for more. setData checks ranges and the subclass's acceptEdit,
 * unpacks the row and tracks which columns differ from what is stored. postRow, postRows and save
 * then write those rows: in direct mode one posted row at a time, otherwise queued deletes and
 * edits together at save. Subclasses hook in through acceptEdit, fieldEdited and deleteRefusal,
 * and a prebuilt case-folded text per row serves the quick search.
 */
#include "rules/masterdata/mastertable.h"

#include "rules/masterdata/masterranges.h"

#include "core/database.h"
#include "core/datamodule.h"
#include "core/gridmodel.h"
#include "core/messages.h"
#include "core/pagedtablelist.h"

#include <QSqlField>
#include <QTimer>

#include <cstring>

// The definition is moved in and may later be changed by setList; nothing is read until reload.
MasterTable::MasterTable(Database &db, Definition definition, QObject *parent)
    : QAbstractTableModel(parent)
    , m_db(db)
    , m_def(std::move(definition))
{
}

// Only stores the statement and its parameters; the list shown changes at the next reload.
void MasterTable::setList(const QString &sql, const QVariantList &params)
{
    m_def.listSql = sql;
    m_def.listParams = params;
}

void MasterTable::setSearchFields(const QStringList &fields)
{
    // Takes effect at the next reload, when the names are turned into column indexes; names that
    // match no field are dropped there.
    m_searchFields = fields;
}

namespace {

// Fields are parted by a character no one types, so a match never runs across two of them.
constexpr QChar SearchSeparator(0x1f);

// A list read by pages: the first fills a screen many times over and shows at once; the pages
// read while idle are larger, each still short enough for a keystroke not to wait on it.
constexpr int FirstPageRows = 200;
constexpr int IdlePageRows = 2000;

// Case-folded so that keys differing only in case, which rowOfKey treats as one, also match in the
// set of written keys.
QString foldedKey(const QVariant &key)
{
    return key.toString().toCaseFolded();
}

// How a cell is packed: a tag, then what the tag says.
enum class Cell : char {
    Invalid,   // nothing
    Null,      // a null value of a type: its type id (4 bytes)
    Text,      // its length in UTF-16 units (1 byte, or 255 and 4 bytes), then the units
    Real,      // a double (8 bytes)
    Whole,     // a qlonglong (8 bytes)
    Other,     // an index into the values kept aside (4 bytes)
};

// Copies through memcpy, so the packed buffer needs no alignment for its 4- and 8-byte values.
template<typename T>
char *putRaw(char *at, T value)
{
    std::memcpy(at, &value, sizeof value);
    return at + sizeof value;
}

template<typename T>
T readRaw(const char *at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Null is tested before the type, so a null double is packed as Null with its type id, not as
// Real.
Cell cellKind(const QVariant &v)
{
    if (!v.isValid())
        return Cell::Invalid;
    if (v.isNull())
        return Cell::Null;
    switch (v.typeId()) {
    case QMetaType::QString:
        return Cell::Text;
    case QMetaType::Double:
        return Cell::Real;
    case QMetaType::LongLong:
        return Cell::Whole;
    default:
        return Cell::Other;
    }
}

// Appends the cells of a row: its size first, then one write, as a row is read in a
// fraction of a microsecond.
void packRow(QByteArray &to, QVector<QVariant> &others, const QVector<QVariant> &values)
{
    // The first pass sums tag plus payload per cell: "abc" takes 1 tag byte, 1 length byte and 6
    // bytes of UTF-16, 8 in all, while a 300-unit text takes 1 + 1 + 4 + 600 = 606.
    qsizetype size = 0;
    for (const QVariant &v : values) {
        switch (cellKind(v)) {
        case Cell::Invalid:
            size += 1;
            break;
        case Cell::Null:
        case Cell::Other:
            size += 5;
            break;
        case Cell::Real:
        case Cell::Whole:
            size += 9;
            break;
        case Cell::Text: {
            // Reads the string in place through constData, as cellKind has already checked the
            // type.
            const qsizetype n = static_cast<const QString *>(v.constData())->size();
            size += (n < 255 ? 2 : 6) + 2 * n;
            break;
        }
        }
    }
    // The buffer grows once per row, and `at` writes into the new tail; the caller takes the row's
    // offset before this call.
    const qsizetype from = to.size();
    to.resize(from + size);
    char *at = to.data() + from;
    for (const QVariant &v : values) {
        const Cell kind = cellKind(v);
        *at++ = char(kind);
        switch (kind) {
        case Cell::Invalid:
            break;
        case Cell::Null:
            at = putRaw<qint32>(at, v.typeId());
            break;
        case Cell::Other:
            // A value of any other type goes into the side vector and the cell keeps only its
            // index, so the vector must be cut and cleared together with the buffer.
            at = putRaw<qint32>(at, qint32(others.size()));
            others.append(v);
            break;
        case Cell::Real:
            at = putRaw(at, *static_cast<const double *>(v.constData()));
            break;
        case Cell::Whole:
            at = putRaw(at, *static_cast<const qlonglong *>(v.constData()));
            break;
        case Cell::Text: {
            const QString &text = *static_cast<const QString *>(v.constData());
            // Length byte 255 marks a 4-byte length, so a text of exactly 255 units already takes
            // the long form.
            if (text.size() < 255) {
                *at++ = char(text.size());
            } else {
                *at++ = char(255);
                at = putRaw<quint32>(at, quint32(text.size()));
            }
            std::memcpy(at, text.utf16(), size_t(text.size()) * 2);
            at += text.size() * 2;
            break;
        }
        }
    }
}

// The size of the packed cell at `at`.
qsizetype packedSize(const char *at)
{
    // Must agree with the sizes summed in packRow, since cellOf and unpacked skip cells by these
    // sizes alone; an unknown tag counts as one byte.
    switch (Cell(*at)) {
    case Cell::Invalid:
        return 1;
    case Cell::Null:
    case Cell::Other:
        return 5;
    case Cell::Real:
    case Cell::Whole:
        return 9;
    case Cell::Text:
        if (quint8(at[1]) < 255)
            return 2 + 2 * qsizetype(quint8(at[1]));
        return 6 + 2 * qsizetype(readRaw<quint32>(at + 2));
    }
    return 1;
}

QVariant unpackCell(const char *at, const QVector<QVariant> &others)
{
    switch (Cell(*at)) {
    case Cell::Invalid:
        return {};
    case Cell::Null:
        // Rebuilds a null of the stored type, so a null number reads back as a null of that type,
        // not as an invalid variant.
        return QVariant(QMetaType(readRaw<qint32>(at + 1)));
    case Cell::Other:
        return others.at(readRaw<qint32>(at + 1));
    case Cell::Real:
        return readRaw<double>(at + 1);
    case Cell::Whole:
        return readRaw<qlonglong>(at + 1);
    case Cell::Text: {
        qsizetype n = quint8(at[1]);
        const char *units = at + 2;
        if (n == 255) {
            n = readRaw<quint32>(at + 2);
            units = at + 6;
        }
        if (n == 0)
            return QStringLiteral(""); // empty, not null, as read
        QString text(n, Qt::Uninitialized);
        std::memcpy(text.data(), units, size_t(n) * 2);
        return text;
    }
    }
    return {};
}

// Statements prepared once for the rows of one write: a pinyin rebuild writes 200,000 rows.
// The query comes back run; the caller reads it and finishes it.
QSqlQuery &runCached(const Database &db, MasterTable::Statements &cache, const QString &sql, const QVariantList &values)
{
    // Keyed by the SQL text, so each distinct statement is prepared once per cache and later calls
    // only bind new values.
    auto it = cache.find(sql);
    if (it == cache.end())
        it = cache.insert(sql, db.prepare(sql));
    db.run(*it, values);
    return *it;
}

void appendSearchText(QString &to, const QVector<QVariant> &values, const QVector<int> &columns)
{
    // Each column adds its folded text and then a separator: "Tea" followed by a null gives "tea",
    // separator, separator, so a null adds nothing but still closes its field.
    for (int c : columns) {
        const QVariant &v = values.at(c);
        if (v.typeId() == QMetaType::QString)
            to += static_cast<const QString *>(v.constData())->toCaseFolded();
        else if (!v.isNull())
            to += v.toString().toCaseFolded();
        to += SearchSeparator;
    }
}

} // namespace

void MasterTable::reload()
{
    // Idle reading stops first, so no page of the old list lands in the new one.
    stopPaging();
    // canFetchMore says no while this is set, so a view asking during the reset gets nothing yet.
    m_resetting = true;
    beginResetModel();
    // Unsaved rows and queued deletions are dropped along with both buffers.
    m_rows.clear();
    m_deletedKeys.clear();
    m_search.clear();
    m_searchColumns.clear();
    m_packed.clear();
    m_packedOthers.clear();
    try {
        // Rows without a key (goods imported without a code) can share it: pages after such a
        // row could not tell where the next begins, so that list is read whole.
        const bool byPages = !m_def.pageKeys.isEmpty() && !anyRowWithoutKey();
        if (!byPages) {
            // With page keys but a row lacking one, the list is read whole, still ordered by those
            // keys.
            const QString sql = m_def.pageKeys.isEmpty()
                                    ? m_def.listSql
                                    : m_def.listSql + QStringLiteral(" order by ") + m_def.pageKeys.join(QStringLiteral(", "));
            QSqlQuery q = m_db.exec(sql, m_def.listParams);
            appendRows(q, true, m_rows);
            m_search.squeeze();
            m_packed.squeeze();
        } else {
            const KeysetPage::Statement first =
                KeysetPage::next(m_db, m_def.listSql, m_def.listParams, m_def.pageKeys, {}, FirstPageRows);
            QSqlQuery q = m_db.exec(first.sql, first.values);
            // A first page shorter than FirstPageRows is the whole list, and paging never starts.
            if (appendRows(q, true, m_rows) == FirstPageRows) {
                q.finish();
                // The count runs over the same list statement, so listedCount can report the full
                // size before the rest is read.
                const int all = m_db.scalar(QStringLiteral("select count(*) from (%1) listed").arg(m_def.listSql),
                                            m_def.listParams)
                                    .toInt();
                m_paging.active = true;
                m_paging.unread = std::max(0, all - FirstPageRows);
                // Room for the rest, sized on the first page, so the pages arriving never move
                // what is held.
                const qsizetype total = std::max(all, FirstPageRows);
                m_rows.reserve(total);
                // Sized from the first page's average: 200 rows in 40,000 bytes give 200 bytes per
                // row, so 10,000 rows reserve 200 × 10,000 × 9/8 = 2,250,000 bytes.
                m_packed.reserve(m_packed.size() / FirstPageRows * total * 9 / 8);
                m_search.reserve(m_search.size() / FirstPageRows * total * 9 / 8);
            }
        }
    } catch (const DbError &) {
        // Rethrown below for the editor to report; the model is left empty, not half read.
        stopPaging();
        m_rows.clear();
        m_search.clear();
        m_packed.clear();
        m_packedOthers.clear();
        // The reset is ended before rethrowing, so views are never left inside an open reset.
        endResetModel();
        m_resetting = false;
        setChanged(false);
        throw;
    }
    endResetModel();
    m_resetting = false;
    setChanged(false);
    // Pages after the first are read only from the idle timer, fetchMore or readRest, never inside
    // reload.
    if (m_paging.active)
        readPagesWhenIdle();
}

// A null in any one page key counts: with BM as the only key, a single goods row without a code
// makes the whole list read at once.
bool MasterTable::anyRowWithoutKey() const
{
    QStringList nulls;
    for (const QString &key : std::as_const(m_def.pageKeys))
        nulls << key + QStringLiteral(" is null");
    return m_db.exists(QStringLiteral("select 1 from (%1) listed where %2 limit 1")
                           .arg(m_def.listSql, nulls.join(QStringLiteral(" or "))),
                       m_def.listParams);
}

int MasterTable::appendRows(QSqlQuery &q, bool first, QVector<Row> &into)
{
    if (first) {
        // Only the first batch sets up the fields; later pages reuse the column indexes found
        // here.
        const QSqlRecord record = q.record();
        m_fields.clear();
        m_readColumns.clear();
        // The server's own key column is no field of the table, and its names come in lower
        // case: the fields are those of the table as the file spells them.
        const QStringList names = m_db.fieldNames(record, m_def.listSql);
        for (int i = 0; i < names.size(); ++i) {
            if (Database::isSurrogateKey(names.at(i)))
                continue;
            m_fields.append(names.at(i));
            m_readColumns.append(i);
        }
        for (const QString &f : std::as_const(m_searchFields))
            if (const int c = fieldIndex(f); c >= 0)
                m_searchColumns.append(c);
    }
    QVector<int> pageKeys;
    for (const QString &k : std::as_const(m_def.pageKeys))
        pageKeys.append(fieldIndex(k));
    // Looked up on each call; a key field that names no field gives -1, and rows then have no key.
    m_keyColumn = fieldIndex(m_def.keyField);
    QVector<QVariant> values(m_fields.size());
    int read = 0;
    while (q.next()) {
        ++read;
        for (int i = 0; i < m_fields.size(); ++i)
            values[i] = q.value(m_readColumns.at(i));
        if (!pageKeys.isEmpty()) {
            // Every row read, kept or skipped, moves the keyset position, so the next page starts
            // after it.
            m_paging.last.clear();
            for (int c : std::as_const(pageKeys))
                m_paging.last.append(c >= 0 ? values.at(c) : QVariant());
            // Written here under a code after the rows read when it was edited.
            if (!m_paging.written.isEmpty() && m_keyColumn >= 0
                && m_paging.written.contains(foldedKey(values.at(m_keyColumn))))
                continue;
        }
        Row row;
        // The row records where its cells start in the shared buffer; an offset of 0 or more means
        // it is still packed.
        row.packed = m_packed.size();
        packRow(m_packed, m_packedOthers, values);
        if (!m_searchColumns.isEmpty()) {
            // The search text likewise lives in one shared string, and the row holds only its
            // span.
            row.searchFrom = m_search.size();
            appendSearchText(m_search, values, m_searchColumns);
            row.searchLength = m_search.size() - row.searchFrom;
        }
        into.append(std::move(row));
    }
    // Skipped rows are counted too, so the caller can tell a short page from a full one.
    return read;
}

void MasterTable::readPage(int rows)
{
    // A view may ask for more from inside the insertion's signals: those rows come next time.
    if (!m_paging.active || m_reading)
        return;
    // The page starts after the key values of the last row read, held in m_paging.last.
    const KeysetPage::Statement page =
        KeysetPage::next(m_db, m_def.listSql, m_def.listParams, m_def.pageKeys, m_paging.last, rows);
    QSqlQuery q = m_db.exec(page.sql, page.values);
    const qsizetype searched = m_search.size();
    const qsizetype packed = m_packed.size();
    const qsizetype others = m_packedOthers.size();
    // Saved so a failing page can be undone: the buffers are cut back and the position restored,
    // while the held rows are untouched because new rows go into `added` first.
    const Paging before = m_paging;
    QVector<Row> added;
    int read = 0;
    try {
        read = appendRows(q, false, added);
    } catch (const DbError &) {
        m_search.truncate(searched);
        m_packed.truncate(packed);
        m_packedOthers.resize(others);
        m_paging = before;
        throw;
    }
    q.finish();
    m_paging.stalled = false;
    m_paging.unread = std::max(0, m_paging.unread - read);
    // A page shorter than asked for reached the end of the list, and the paging state is cleared.
    const bool whole = read < rows;
    if (whole) {
        stopPaging();
        m_search.squeeze();
        m_packed.squeeze();
    }
    if (!added.isEmpty()) {
        // Rows come after every row held: new rows are only added to a whole list.
        const int at = int(m_rows.size());
        // While set, readPage and canFetchMore refuse, as views react to the insertion.
        m_reading = true;
        beginInsertRows({}, at, at + int(added.size()) - 1);
        m_rows.append(std::move(added));
        endInsertRows();
        m_reading = false;
    }
    if (whole)
        m_rows.squeeze();
}

void MasterTable::readRest()
{
    // Reads every remaining page now; a DbError propagates and ends the loop with paging still
    // active.
    while (m_paging.active)
        readPage(IdlePageRows);
}

int MasterTable::listedCount() const
{
    // While paging, rows not yet read count too: 200 held and 9,800 unread give 10,000.
    return int(m_rows.size()) + (m_paging.active ? m_paging.unread : 0);
}

void MasterTable::stopPaging()
{
    m_paging = {};
    if (m_idleTimer)
        m_idleTimer->stop();
}

void MasterTable::readPagesWhenIdle()
{
    if (!m_idleTimer) {
        m_idleTimer = new QTimer(this);
        m_idleTimer->setSingleShot(true);
        // A single shot with zero interval fires once the event loop is free; the lambda restarts
        // it after each page, so one page is read per pass of the loop.
        m_idleTimer->setInterval(0);
        connect(m_idleTimer, &QTimer::timeout, this, [this] {
            try {
                readPage(IdlePageRows);
            } catch (const DbError &e) {
                // Nobody waits on this page: the rest is read, or its error shown, when
                // something needs the whole list.
                qWarning("MasterTable: %s", qPrintable(e.text()));
                // While stalled, canFetchMore says no and the timer stays stopped; the next
                // successful readPage, as from readRest, clears it.
                m_paging.stalled = true;
                return;
            }
            if (m_paging.active)
                m_idleTimer->start();
        });
    }
    m_idleTimer->start();
}

bool MasterTable::canFetchMore(const QModelIndex &parent) const
{
    // A view asks from inside the reset's signals too; the rows then come on its next request.
    return !parent.isValid() && m_paging.active && !m_paging.stalled && !m_resetting && !m_reading;
}

void MasterTable::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    try {
        readPage(IdlePageRows);
    } catch (const DbError &e) {
        qWarning("MasterTable: %s", qPrintable(e.text()));
        // The error is not passed on to the view; the list stays stalled until something reads the
        // rest.
        m_paging.stalled = true;
    }
}

int MasterTable::fieldIndex(const QString &field) const
{
    // Linear and case-insensitive; every lookup by field name goes through it.
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant MasterTable::value(int row, const QString &field) const
{
    const int c = fieldIndex(field);
    // An out-of-range row or an unknown field gives an invalid variant, not an error.
    if (row < 0 || row >= m_rows.size() || c < 0)
        return {};
    return cellOf(m_rows.at(row), c);
}

QVariant MasterTable::cellOf(const Row &row, int column) const
{
    // An unpacked row holds its own values; a packed one is decoded by walking its cells from the
    // first, so reading column c costs c skips.
    if (row.packed < 0)
        return row.values.at(column);
    const char *at = m_packed.constData() + row.packed;
    for (int c = 0; c < column; ++c)
        at += packedSize(at);
    return unpackCell(at, m_packedOthers);
}

QVariant MasterTable::keyOf(const Row &row) const
{
    if (row.packed < 0)
        return row.key;
    return m_keyColumn >= 0 ? cellOf(row, m_keyColumn) : QVariant();
}

MasterTable::Row &MasterTable::unpacked(int row)
{
    // Decodes once; afterwards the row's packed bytes stay unused in the buffer until the next
    // reload.
    Row &r = m_rows[row];
    if (r.packed < 0)
        return r;
    r.values.resize(m_fields.size());
    const char *at = m_packed.constData() + r.packed;
    for (int c = 0; c < m_fields.size(); ++c) {
        r.values[c] = unpackCell(at, m_packedOthers);
        at += packedSize(at);
    }
    // stored is the baseline setData compares against, and key keeps the code the row was read
    // under, for updates and deletes.
    r.stored = r.values;
    r.key = m_keyColumn >= 0 ? r.values.at(m_keyColumn) : QVariant();
    r.packed = -1;
    return r;
}

bool MasterTable::setValue(int row, const QString &field, const QVariant &value)
{
    const int c = fieldIndex(field);
    if (row < 0 || row >= m_rows.size() || c < 0)
        return false;
    // Goes through setData, so the range check, acceptEdit and fieldEdited all apply.
    return setData(index(row, c), value, Qt::EditRole);
}

bool MasterTable::assignValue(int row, const QString &field, const QVariant &value)
{
    // The flag is restored rather than cleared, so assignments nested inside fieldEdited keep
    // skipping acceptEdit until the outermost one returns.
    const bool assigning = std::exchange(m_assigning, true);
    const bool done = setValue(row, field, value);
    m_assigning = assigning;
    return done;
}

int MasterTable::rowOfKey(const QVariant &key) const
{
    for (int r = 0; r < m_rows.size(); ++r) {
        const Row &row = m_rows.at(r);
        // New rows are skipped because their code is not stored yet; codes compare as text,
        // ignoring case.
        if (!row.isNew && keyOf(row).toString().compare(key.toString(), Qt::CaseInsensitive) == 0)
            return r;
    }
    return -1;
}

void MasterTable::refreshFields(int row, const QStringList &fields)
{
    if (row < 0 || row >= m_rows.size() || m_rows.at(row).isNew)
        return;
    // Looked up by the code the row was read under, not the one being typed.
    const auto stored = m_db.rows(QStringLiteral("select * from %1 where %2=?").arg(m_def.table, m_def.keyField),
                                  {keyOf(m_rows.at(row))});
    if (stored.isEmpty())
        return;
    Row &r = unpacked(row);
    for (const QString &field : fields) {
        const int c = fieldIndex(field);
        if (c < 0)
            continue;
        r.stored[c] = stored.first().value(m_fields.at(c));
        // A column the user changed keeps the typed value, and only its baseline moves, so the
        // change check uses the new stored value.
        if (!r.changed.contains(c))
            r.values[c] = r.stored.at(c);
    }
    resetSearchText(r);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void MasterTable::setChanged(bool changed)
{
    // The signal fires only when the flag really changes.
    if (m_changed == changed)
        return;
    m_changed = changed;
    emit changedFlagChanged(changed);
}

void MasterTable::setChangedFlag()
{
    // When the definition does not track changes, edits never raise the flag.
    if (m_def.tracksChanges)
        setChanged(true);
}

bool MasterTable::isNew(int row) const
{
    return row >= 0 && row < m_rows.size() && m_rows.at(row).isNew;
}

bool MasterTable::isUntouched(int row) const
{
    // A new row nothing has been put into; assignValue also counts, since it goes through setData.
    return isNew(row) && !m_rows.at(row).typed;
}

bool MasterTable::isPending(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return false;
    const Row &r = m_rows.at(row);
    // New rows count as pending even when untouched, and callers exclude those with isUntouched.
    return r.isNew || !r.changed.isEmpty();
}

// readRest runs first, so no later page can land after the new row; a read error propagates before
// anything is inserted.
int MasterTable::appendRow()
{
    // A new row goes after every stored one.
    readRest();
    const int at = int(m_rows.size());
    Row row;
    row.isNew = true;
    row.values.resize(m_fields.size());
    // newRowValues entries that name no field are ignored.
    for (auto it = m_def.newRowValues.cbegin(); it != m_def.newRowValues.cend(); ++it) {
        const int c = fieldIndex(it.key());
        if (c >= 0)
            row.values[c] = it.value();
    }
    beginInsertRows({}, at, at);
    m_rows.append(row);
    endInsertRows();
    setChangedFlag();
    return at;
}

QString MasterTable::removeRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return {};
    const Row &r = m_rows.at(row);
    if (!r.isNew) {
        const QVariant key = keyOf(r);
        // In direct mode the refusal check and the delete share one transaction; a refusal returns
        // before commit.
        if (m_def.mode == Mode::Direct) {
            Transaction t(m_db);
            const QString refusal = deleteRefusal(key);
            if (!refusal.isEmpty())
                return refusal;
            m_db.execute(QStringLiteral("delete from %1 where %2=?").arg(m_def.table, m_def.keyField), {key});
            t.commit();
        } else {
            const QString refusal = deleteRefusal(key);
            if (!refusal.isEmpty())
                return refusal;
            // Otherwise the key waits for save, which deletes it before writing any row.
            m_deletedKeys.append(key);
        }
    }
    // When the delete throws, the row stays in the model.
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    setChangedFlag();
    return {};
}

void MasterTable::writeRow(const Row &row, Statements &cache)
{
    // A row without a code could never be found again to be changed or deleted.
    if (const int key = fieldIndex(m_def.keyField); key >= 0 && (row.isNew || row.changed.contains(key))
                                                    && row.values.at(key).toString().trimmed().isEmpty())
        throw DbError(QStringLiteral("编码不能为空！"));
    // The insert lists only non-null cells, so null columns take the table's defaults and rows
    // with the same filled columns share one prepared statement.
    if (row.isNew) {
        QStringList columns;
        QStringList marks;
        QVariantList values;
        for (int c = 0; c < m_fields.size(); ++c) {
            if (row.values.at(c).isNull())
                continue;
            columns.append(m_fields.at(c));
            marks.append(QStringLiteral("?"));
            values.append(row.values.at(c));
        }
        // A row whose cells are all null writes nothing.
        if (columns.isEmpty())
            return;
        runCached(m_db, cache,
                  QStringLiteral("insert into %1 (%2) values (%3)")
                      .arg(m_def.table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                  values)
            .finish();
        return;
    }
    if (row.changed.isEmpty())
        return;
    // Sorted so that rows changing the same columns produce the same SQL text and reuse the cached
    // statement.
    QList<int> changed(row.changed.cbegin(), row.changed.cend());
    std::sort(changed.begin(), changed.end());
    QStringList sets;
    QVariantList values;
    for (int c : changed) {
        sets.append(m_fields.at(c) + QStringLiteral("=?"));
        values.append(row.values.at(c));
    }
    // The WHERE uses row.key, the code the row was read under, so changing the code renames the
    // stored row.
    values.append(row.key);
    QSqlQuery &update = runCached(
        m_db, cache,
        QStringLiteral("update %1 set %2 where %3=?").arg(m_def.table, sets.join(QStringLiteral(", ")), m_def.keyField), values);
    const int updated = update.numRowsAffected();
    update.finish();
    // No row matched the old code, so the update raises RowGone with the message.
    if (updated == 0)
        throw RowGone(QStringLiteral("编码为“%1”的记录已被其他用户删除，修改未能保存！").arg(row.key.toString()));
}

void MasterTable::markWritten(int row, Statements &cache)
{
    Row &r = unpacked(row);
    r.isNew = false;
    r.typed = false;
    r.changed.clear();
    const int key = fieldIndex(m_def.keyField);
    r.key = key >= 0 ? r.values.at(key) : QVariant();
    // While pages remain, the written code is kept so that a later page, ordered by code, does not
    // list the row a second time.
    if (m_paging.active)
        m_paging.written.insert(foldedKey(r.key));
    // Read the row again, so it shows what is stored, figures posted meanwhile included.
    if (key >= 0 && !r.key.isNull()) {
        QSqlQuery &q = runCached(m_db, cache, QStringLiteral("select * from %1 where %2=?").arg(m_def.table, m_def.keyField),
                                 {r.key});
        // When the row is not found, the typed values become the new baseline.
        if (q.next()) {
            const QSqlRecord stored = q.record();
            for (int c = 0; c < m_fields.size(); ++c)
                r.values[c] = stored.value(m_fields.at(c));
        }
        q.finish();
    }
    r.stored = r.values;
    resetSearchText(r);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void MasterTable::postRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // Untouched new rows are dropped without a write, in any mode.
    if (isUntouched(row)) {
        beginRemoveRows({}, row, row);
        m_rows.removeAt(row);
        endRemoveRows();
        return;
    }
    // In other modes the row stays pending until save.
    if (m_def.mode != Mode::Direct || !isPending(row))
        return;
    Statements cache;
    // A write error propagates and leaves the row pending.
    writeRow(m_rows.at(row), cache);
    markWritten(row, cache);
}

void MasterTable::postRows(const QVector<int> &rows)
{
    if (m_def.mode != Mode::Direct)
        return;
    QVector<int> written;
    for (int r : rows)
        if (r >= 0 && r < m_rows.size() && isPending(r) && !isUntouched(r))
            written.append(r);
    if (written.isEmpty())
        return;
    Statements cache;
    {
        // All rows share one transaction, and a failing write throws before commit.
        Transaction t(m_db);
        for (int r : std::as_const(written))
            writeRow(m_rows.at(r), cache);
        t.commit();
    }
    // Rows are re-read only after the commit; an error there is swallowed because the data is
    // already stored.
    for (int r : std::as_const(written)) {
        try {
            markWritten(r, cache);
        } catch (const DbError &) {
            // Stored already; the row keeps what was typed.
        }
    }
}

void MasterTable::save(int currentRow)
{
    QVector<int> written;
    if (m_def.mode == Mode::Direct) {
        // In direct mode the other rows were written when posted, so only the current row can
        // still be pending.
        if (currentRow >= 0 && currentRow < m_rows.size() && isPending(currentRow) && !isUntouched(currentRow))
            written.append(currentRow);
    } else {
        // Edits before new rows, so a code given up by an edit can be taken by a new row.
        for (int r = 0; r < m_rows.size(); ++r)
            if (!m_rows.at(r).isNew && isPending(r))
                written.append(r);
        for (int r = 0; r < m_rows.size(); ++r)
            if (m_rows.at(r).isNew && m_rows.at(r).typed)
                written.append(r);
    }
    Statements cache;
    {
        Transaction t(m_db);
        // Queued deletions run first and in the same transaction as the writes, so a code freed by
        // a deletion can be taken again.
        for (const QVariant &key : std::as_const(m_deletedKeys))
            m_db.execute(QStringLiteral("delete from %1 where %2=?").arg(m_def.table, m_def.keyField), {key});
        for (int r : std::as_const(written))
            writeRow(m_rows.at(r), cache);
        t.commit();
    }
    // Cleared only after commit; when the transaction throws, the deletions stay queued for the
    // next save.
    m_deletedKeys.clear();
    for (int r : std::as_const(written)) {
        try {
            markWritten(r, cache);
        } catch (const DbError &) {
            // Stored already; the row keeps what was typed.
        }
    }
    // New rows nothing was typed into are never written: they go with the save.
    for (int r = int(m_rows.size()) - 1; r >= 0; --r) {
        // Walks backwards so each removal leaves the rows still to visit in place; the current row
        // is kept even when untouched.
        if (isUntouched(r) && r != currentRow) {
            beginRemoveRows({}, r, r);
            m_rows.removeAt(r);
            endRemoveRows();
        }
    }
    setChanged(false);
}

void MasterTable::fieldEdited(int, const QString &)
{
}

bool MasterTable::acceptEdit(int, const QString &, const QVariant &)
{
    return true;
}

QString MasterTable::deleteRefusal(const QVariant &)
{
    return {};
}

int MasterTable::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int MasterTable::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant MasterTable::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_fields.size())
        return {};
    // Both roles return the same cell value, unformatted.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return cellOf(m_rows.at(index.row()), index.column());
    // A row being worked on stays in a filtered list until it is written.
    if (role == DataGridModel::KeepInFilterRole)
        return isPending(index.row());
    return {};
}

bool MasterTable::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_rows.size() || index.column() >= m_fields.size())
        return false;
    // Whoever puts it in, a figure that feeds money stays within its range.
    if (const QString why = MasterRanges::problem(m_def.table, m_fields.at(index.column()), value); !why.isEmpty()) {
        // The refusal is shown here and the edit dropped, whoever called setData.
        Messages::information(why + QStringLiteral("！"));
        return false;
    }
    // assignValue bypasses acceptEdit, but not the range check above.
    if (!m_assigning && !acceptEdit(index.row(), m_fields.at(index.column()), value))
        return false;
    Row &r = unpacked(index.row());
    const int c = index.column();
    // The old value decides below whether fieldEdited runs.
    const QVariant before = r.values.at(c);
    r.values[c] = value;
    r.typed = true;
    if (m_searchColumns.contains(c))
        resetSearchText(r);
    // Null-ness is compared on its own, so a null against an empty text counts as different
    // whatever QVariant equality says; in new rows every column set counts as changed.
    const bool differs = r.isNew || r.stored.at(c).isNull() != value.isNull() || r.stored.at(c) != value;
    // Typing back the stored value clears the column's change, so an old row can stop being
    // pending.
    if (differs)
        r.changed.insert(c);
    else
        r.changed.remove(c);
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    setChangedFlag();
    // fieldEdited runs only on a real change, after the row and the signal are updated, so a
    // subclass reading value() sees the new value.
    if (before.isNull() != value.isNull() || before != value)
        fieldEdited(index.row(), m_fields.at(c));
    return true;
}

void MasterTable::resetSearchText(Row &row)
{
    if (m_searchColumns.isEmpty())
        return;
    // A searchFrom of -1 switches the row to its own search text, and its old span in the shared
    // string goes unused.
    row.searchFrom = -1;
    row.searchOwn.clear();
    appendSearchText(row.searchOwn, row.values, m_searchColumns);
}

bool MasterTable::rowMatches(int row, const QVector<int> &columns, const QString &text) const
{
    // Pending rows always match, so a row being edited never drops out of a filtered view.
    if (isPending(row))
        return true;
    const Row &r = m_rows.at(row);
    // The prebuilt text serves only the configured search columns, and a search text holding the
    // separator could match across fields, so both cases fall back to searching cell by cell.
    if (columns == m_searchColumns && !text.contains(SearchSeparator)) {
        // The last folded search text is cached, as the same text is tested against every row.
        if (m_foldedFor != text) {
            m_foldedFor = text;
            m_folded = text.toCaseFolded();
        }
        const QStringView searched = r.searchFrom >= 0 ? QStringView(m_search).mid(r.searchFrom, r.searchLength)
                                                       : QStringView(r.searchOwn);
        return searched.contains(m_folded);
    }
    for (int c : columns) {
        const QVariant v = cellOf(r, c);
        if (v.typeId() == QMetaType::QString) {
            if (static_cast<const QString *>(v.constData())->contains(text, Qt::CaseInsensitive))
                return true;
        } else if (!v.isNull() && v.toString().contains(text, Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

Qt::ItemFlags MasterTable::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every valid cell is editable; the range check and acceptEdit decide on its values.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant MasterTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Headers are the field names as read.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_fields.size())
        return m_fields.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool MasterTable::acceptTypedCode(TDM_CS &dm, const QString &table, int row, const QString &field,
                                  const QVariant &value)
{
    const QString code = value.toString();
    // An empty code is refused outright.
    if (code.isEmpty())
        return false;
    // An unchanged code is accepted without a query, so a row's own code never counts as in use.
    if (code == this->value(row, field).toString())
        return true;
    try {
        // A DbError is shown and the edit refused, not thrown out of setData.
        return !dm.CheckCodeInUse(table, code);
    } catch (const DbError &e) {
        Messages::error(e.text());
        return false;
    }
}
