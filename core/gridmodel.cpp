/*
 * Adds grid-column behaviour on top of any source model without remapping its columns.
 * resolveColumns matches each GridColumn to the first unclaimed source section whose header equals
 * its field, ignoring case, and settles the column's kind; data, setData, flags and headerData
 * then look that mapping up for each section. Kinds decide alignment, display text, and whether
 * sorting and footer sums compare values as numbers. Footer sums sit in a mutable cache that the
 * model's own row, reset, layout and data signals mark dirty, and they are recomputed on the next
 * read. Sorting, sums and snapshots first drain a lazily fetching source, so they see every row.
 */
#include "core/gridmodel.h"

#include "core/database.h"
#include "core/decimal.h"
#include "core/schema.h"

#include <QHash>
#include <QRegularExpression>

namespace {

ColumnKind kindOfType(Schema::Type type)
{
    switch (type) {
    case Schema::Type::Text: return ColumnKind::Text;
    case Schema::Type::Number: return ColumnKind::Number;
    case Schema::Type::Integer: return ColumnKind::Integer;
    case Schema::Type::DateTime: return ColumnKind::DateTime;
    case Schema::Type::Flag: return ColumnKind::Bool;
    }
    // Reached only for a type value outside the listed cases, so the function never runs off its
    // end.
    return ColumnKind::Text;
}

// Column kinds by field name, where every table that has the name agrees on its type.
ColumnKind schemaKind(const QString &field)
{
    // Built once, on the first call, from every table of the schema. Keys are upper-cased so
    // lookups ignore case.
    static const QHash<QString, ColumnKind> kinds = [] {
        QHash<QString, ColumnKind> map;
        QHash<QString, bool> conflict;
        for (const Schema::Table &t : Schema::tables()) {
            for (const Schema::Column &c : t.columns) {
                const ColumnKind k = kindOfType(c.type);
                const QString key = c.name.toUpper();
                // A disagreement is recorded apart from the map because insert overwrites.
                // Otherwise a third table agreeing with the second would hide the clash. Example:
                // a field that is Number in one table and Integer in another ends up removed, so
                // the lookup gives Auto.
                if (map.contains(key) && map.value(key) != k)
                    conflict.insert(key, true);
                map.insert(key, k);
            }
        }
        for (auto it = conflict.cbegin(); it != conflict.cend(); ++it)
            map.remove(it.key());
        return map;
    }();
    // Auto tells resolveColumns to fall back to sampling a row.
    return kinds.value(field.toUpper(), ColumnKind::Auto);
}

ColumnKind sampleKind(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return ColumnKind::Number;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return ColumnKind::Integer;
    case QMetaType::Bool:
        return ColumnKind::Bool;
    case QMetaType::QDate:
        return ColumnKind::Date;
    case QMetaType::QDateTime:
        return ColumnKind::DateTime;
    case QMetaType::QTime:
        return ColumnKind::Time;
    default:
        break;
    }
    // A string in the stored date form (four, two and two digits, with an optional time part)
    // counts as DateTime, not Date. displayText then still drops a midnight time.
    static const QRegularExpression stored(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}( \\d{2}:\\d{2}:\\d{2})?$"));
    if (v.typeId() == QMetaType::QString && stored.match(v.toString()).hasMatch())
        return ColumnKind::DateTime;
    return ColumnKind::Text;
}

bool isNumeric(ColumnKind k) { return k == ColumnKind::Number || k == ColumnKind::Integer; }

// Expects bare digits, with no sign or point; formatNumber strips both first. A comma goes before
// each group of three counted from the right: "1234567" (n = 7) gets commas before i = 1 and i =
// 4, giving "1,234,567".
QString groupThousands(const QString &digits)
{
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits.at(i);
    }
    return out;
}

} // namespace

DataGridModel::DataGridModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    // Sorting compares the raw stored values, not the formatted display text.
    setSortRole(Qt::EditRole);
    // With this off, changes in the source neither re-sort nor re-filter the rows. That only
    // happens on an explicit sort() or setQuickFilter().
    setDynamicSortFilter(false);
    // Connected to this model's own signals, so filtering and sorting mark the footer dirty as
    // well as changes coming from the source.
    connect(this, &QAbstractItemModel::rowsInserted, this, &DataGridModel::invalidateFooter);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &DataGridModel::invalidateFooter);
    connect(this, &QAbstractItemModel::modelReset, this, &DataGridModel::invalidateFooter);
    connect(this, &QAbstractItemModel::layoutChanged, this, &DataGridModel::invalidateFooter);
    connect(this, &QAbstractItemModel::dataChanged, this, &DataGridModel::invalidateFooter);
}

void DataGridModel::setSourceModel(QAbstractItemModel *source)
{
    // Drops every connection from the old source to this model, including the resolveColumns hooks
    // made below.
    if (QAbstractItemModel *old = sourceModel())
        disconnect(old, nullptr, this, nullptr);
    QSortFilterProxyModel::setSourceModel(source);
    // Non-null only when the source implements QuickFilterSource; filterAcceptsRow then hands
    // top-level rows to it.
    m_quickSource = dynamic_cast<const QuickFilterSource *>(source);
    if (source) {
        // Headers can be renamed or replaced, so columns are matched again whenever they change.
        connect(source, &QAbstractItemModel::modelReset, this, &DataGridModel::resolveColumns);
        connect(source, &QAbstractItemModel::headerDataChanged, this, &DataGridModel::resolveColumns);
    }
    resolveColumns();
}

void DataGridModel::setColumns(const QVector<GridColumn> &columns)
{
    m_columns = columns;
    m_defaultColumns = columns.isEmpty();
    resolveColumns();
}

void DataGridModel::resolveColumns()
{
    QAbstractItemModel *src = sourceModel();
    const int sourceCount = src ? src->columnCount() : 0;
    // With default columns the list is rebuilt with one entry per source header. An existing entry
    // of the same field replaces the plain text column, so its width, caption and other settings
    // survive a reset. If several entries match, the last one wins.
    if (m_defaultColumns) {
        QVector<GridColumn> defaults;
        for (int s = 0; s < sourceCount; ++s) {
            const QString name = src->headerData(s, Qt::Horizontal, Qt::DisplayRole).toString();
            GridColumn c = GridColumn::text(name, name);
            // keep what the user or a layout changed on a column of the same field
            for (const GridColumn &old : std::as_const(m_columns))
                if (old.field.compare(name, Qt::CaseInsensitive) == 0)
                    c = old;
            defaults.append(c);
        }
        m_columns = defaults;
    }
    // Each section is claimed by at most one grid column. A second grid column of the same field
    // takes the next section with that header, or keeps sourceColumn -1.
    m_sectionToColumn = QVector<int>(sourceCount, -1);
    m_kinds.resize(m_columns.size());
    for (int i = 0; i < m_columns.size(); ++i) {
        GridColumn &c = m_columns[i];
        c.sourceColumn = -1;
        for (int s = 0; s < sourceCount; ++s) {
            const QString name = src->headerData(s, Qt::Horizontal, Qt::DisplayRole).toString();
            if (name.compare(c.field, Qt::CaseInsensitive) == 0 && m_sectionToColumn[s] < 0) {
                c.sourceColumn = s;
                m_sectionToColumn[s] = i;
                break;
            }
        }
        // Kind precedence: a CheckBox editor forces Bool, then an explicit kind, then the schema,
        // then the first source row's value, then Text. Example: an Auto field missing from the
        // schema whose first row holds a double becomes Number.
        ColumnKind k = c.kind;
        if (c.editor == ColumnEditor::CheckBox)
            k = ColumnKind::Bool;
        if (k == ColumnKind::Auto)
            k = schemaKind(c.field);
        // Sampling needs at least one row. On an empty result the column becomes Text until the
        // next reset or header change resolves it again.
        if (k == ColumnKind::Auto && c.sourceColumn >= 0 && src->rowCount() > 0)
            k = sampleKind(src->data(src->index(0, c.sourceColumn), Qt::EditRole));
        if (k == ColumnKind::Auto)
            k = ColumnKind::Text;
        m_kinds[i] = k;
    }
    invalidateFooter();
    emit columnsChanged();
    // Views re-read every caption, since this model's headerData depends on the grid columns.
    if (sourceCount > 0)
        emit headerDataChanged(Qt::Horizontal, 0, sourceCount - 1);
}

int DataGridModel::gridColumnOf(const QString &field) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int DataGridModel::gridColumnOfSection(int sourceColumn) const
{
    return sourceColumn >= 0 && sourceColumn < m_sectionToColumn.size() ? m_sectionToColumn.at(sourceColumn) : -1;
}

ColumnKind DataGridModel::fieldKind(const QString &table, const QString &field)
{
    if (const Schema::Table *t = Schema::table(table)) {
        for (const Schema::Column &c : t->columns) {
            if (c.name.compare(field, Qt::CaseInsensitive) == 0)
                return kindOfType(c.type);
        }
    }
    return ColumnKind::Auto;
}

ColumnKind DataGridModel::kindOf(int gridColumn) const
{
    // An index out of range reads as Text.
    return m_kinds.value(gridColumn, ColumnKind::Text);
}

Qt::Alignment DataGridModel::alignmentOf(int gridColumn) const
{
    // Precondition: gridColumn is in range, since at() is used.
    const GridColumn &c = m_columns.at(gridColumn);
    if (c.alignment)
        return c.alignment;
    if (c.editor == ColumnEditor::CheckBox)
        return Qt::AlignCenter;
    return isNumeric(kindOf(gridColumn)) ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter;
}

const GridColumn *DataGridModel::columnOfSection(int section) const
{
    const int i = gridColumnOfSection(section);
    return i < 0 ? nullptr : &m_columns.at(i);
}

void DataGridModel::setDisplayFormat(int gridColumn, const QString &format)
{
    // Precondition: gridColumn is in range. The footer is invalidated because a Sum footer's text
    // is formatted with displayFormat.
    m_columns[gridColumn].displayFormat = format;
    invalidateFooter();
    // The source column can be used as a column of this model because sections are not remapped.
    const int s = m_columns.at(gridColumn).sourceColumn;
    if (s >= 0 && rowCount() > 0)
        emit dataChanged(index(0, s), index(rowCount() - 1, s), {Qt::DisplayRole});
}

void DataGridModel::setForeground(int gridColumn, const QVariant &color)
{
    m_columns[gridColumn].foreground = color;
    const int s = m_columns.at(gridColumn).sourceColumn;
    if (s >= 0 && rowCount() > 0)
        emit dataChanged(index(0, s), index(rowCount() - 1, s), {Qt::ForegroundRole});
}

void DataGridModel::setReadOnly(bool readOnly)
{
    // Only flags() reads this, and no signal is emitted.
    m_readOnly = readOnly;
}

void DataGridModel::setQuickFilter(const QString &text, const QStringList &fields)
{
    m_filterText = text;
    m_filterColumns.clear();
    QAbstractItemModel *src = sourceModel();
    // Field names are resolved to sections once, here. A name matching several headers adds each
    // of them; an unknown name adds none, so non-empty text then hides every row the source does
    // not keep.
    for (const QString &f : fields) {
        for (int s = 0; src && s < src->columnCount(); ++s)
            if (src->headerData(s, Qt::Horizontal, Qt::DisplayRole).toString().compare(f, Qt::CaseInsensitive) == 0)
                m_filterColumns.append(s);
    }
    // The proxy only filters rows the source has already fetched.
    if (!m_filterText.isEmpty())
        fetchAll(); // the filter looks at every row of the result
    // One layout change: row-by-row removals cost the views time in the square of the list.
    invalidate();
    invalidateFooter();
}

bool DataGridModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_filterText.isEmpty())
        return true;
    // Only top-level rows go to the fast path; child rows use the generic check below.
    if (m_quickSource && !sourceParent.isValid())
        return m_quickSource->rowMatches(sourceRow, m_filterColumns, m_filterText);
    const QAbstractItemModel *src = sourceModel();
    if (src->data(src->index(sourceRow, 0, sourceParent), KeepInFilterRole).toBool())
        return true;
    for (int s : m_filterColumns) {
        const QString value = src->data(src->index(sourceRow, s, sourceParent), Qt::EditRole).toString();
        if (value.contains(m_filterText, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// lessThan is called about n log n times with source indexes. Reading each row's key once into
// vectors indexed by source row keeps it from asking the source for data and converting on every
// comparison. The keys are cleared afterwards so lessThan falls back to live reads outside this
// call. Column -1 restores source order and builds no keys.
void DataGridModel::sort(int column, Qt::SortOrder order)
{
    QAbstractItemModel *src = sourceModel();
    m_numberKeys.clear();
    m_keys.clear();
    if (src && column >= 0) {
        fetchAll();
        const int rows = src->rowCount();
        const int i = gridColumnOfSection(column);
        // Numeric columns compare as numbers: as text "10" sorts before "9", but as numbers 9
        // comes first.
        if (i >= 0 && isNumeric(kindOf(i))) {
            m_numberKeys.resize(rows);
            for (int r = 0; r < rows; ++r)
                m_numberKeys[r] = Database::toNumber(src->data(src->index(r, column), Qt::EditRole));
        } else {
            m_keys.resize(rows);
            for (int r = 0; r < rows; ++r)
                m_keys[r] = src->data(src->index(r, column), Qt::EditRole);
        }
    }
    QSortFilterProxyModel::sort(column, order);
    m_numberKeys.clear();
    m_keys.clear();
}

bool DataGridModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // Keys are empty outside sort() or for a source with no rows. Comparison then reads the values
    // directly.
    if (!m_numberKeys.isEmpty())
        return m_numberKeys.at(left.row()) < m_numberKeys.at(right.row());
    if (!m_keys.isEmpty())
        return QVariant::compare(m_keys.at(left.row()), m_keys.at(right.row())) == QPartialOrdering::Less;
    const QVariant a = left.data(Qt::EditRole);
    const QVariant b = right.data(Qt::EditRole);
    const int i = gridColumnOfSection(left.column());
    if (i >= 0 && isNumeric(kindOf(i)))
        return Database::toNumber(a) < Database::toNumber(b);
    return QVariant::compare(a, b) == QPartialOrdering::Less;
}

void DataGridModel::fetchAll()
{
    QAbstractItemModel *src = sourceModel();
    while (src && src->canFetchMore(QModelIndex()))
        src->fetchMore(QModelIndex());
}

// Only marks the cache dirty, so a burst of changes costs one recomputation, on the next read.
void DataGridModel::invalidateFooter()
{
    m_footerDirty = true;
    emit footerChanged();
}

// const because footerText is const; the cache members are mutable, and fetching needs a
// const_cast because it changes the source.
void DataGridModel::computeFooter() const
{
    if (!m_footerDirty)
        return;
    bool anySum = false;
    for (const GridColumn &c : m_columns)
        anySum = anySum || (c.footer == FooterKind::Sum && c.sourceColumn >= 0);
    // Every entry starts at 0, so a column whose footer is no longer Sum reads 0.
    m_sums = QVector<double>(m_columns.size(), 0.0);
    if (anySum) {
        const_cast<DataGridModel *>(this)->fetchAll();
        const QAbstractItemModel *src = sourceModel();
        const int rows = rowCount();
        for (int i = 0; i < m_columns.size(); ++i) {
            const GridColumn &c = m_columns.at(i);
            if (c.footer != FooterKind::Sum || c.sourceColumn < 0)
                continue;
            double sum = 0;
            try {
                // Sums run over the rows of this model (those the filter shows), each mapped back
                // to the source. Each step is quantised. A range error turns only that column's
                // sum into NaN; the other columns are still summed.
                for (int r = 0; r < rows; ++r) {
                    const QModelIndex si = mapToSource(index(r, c.sourceColumn));
                    sum = Decimal::quantize(sum + Database::toNumber(src->data(si, Qt::EditRole)));
                }
            } catch (const Decimal::RangeError &) {
                sum = qQNaN(); // footerText says so
            }
            m_sums[i] = sum;
        }
    }
    m_footerDirty = false;
}

double DataGridModel::footerSum(int gridColumn) const
{
    computeFooter();
    return m_sums.value(gridColumn);
}

QString DataGridModel::footerText(int gridColumn) const
{
    if (gridColumn < 0 || gridColumn >= m_columns.size())
        return {};
    const GridColumn &c = m_columns.at(gridColumn);
    switch (c.footer) {
    case FooterKind::None:
        return {};
    case FooterKind::Text:
        return c.footerText;
    case FooterKind::Count:
        // Counts the rows currently in this model without fetching the rest first, unlike Sum.
        return QString::number(rowCount());
    case FooterKind::Sum: {
        const double sum = footerSum(gridColumn);
        return qIsNaN(sum) ? Decimal::RangeError::text() : formatNumber(sum, c.displayFormat);
    }
    }
    return {};
}

void DataGridModel::setFooterText(int gridColumn, const QString &text)
{
    // Precondition: gridColumn is in range. No sums are involved, so only the footer signal is
    // sent.
    m_columns[gridColumn].footer = FooterKind::Text;
    m_columns[gridColumn].footerText = text;
    emit footerChanged();
}

QString DataGridModel::formatNumber(double value, const QString &format)
{
    // After the point, '0' is a required decimal and '#' an optional one; the first other
    // character ends the scan. Example: "#,##0.0#" gives minDecimals 1 and maxDecimals 2.
    if (format.isEmpty())
        return Decimal::toText(value);
    const int dot = int(format.indexOf(QLatin1Char('.')));
    int minDecimals = 0;
    int maxDecimals = 0;
    if (dot >= 0) {
        for (int i = dot + 1; i < format.size(); ++i) {
            if (format.at(i) == QLatin1Char('0')) {
                ++minDecimals;
                ++maxDecimals;
            } else if (format.at(i) == QLatin1Char('#')) {
                ++maxDecimals;
            } else {
                break;
            }
        }
    }
    QString text = Decimal::toFixed(value, maxDecimals);
    // Only optional decimals are trimmed. With "#,##0.0#", a text ending in "50" loses one zero,
    // and the cut stops at maxDecimals - minDecimals = 1. A point left bare is dropped too.
    if (maxDecimals > minDecimals) {
        int cut = 0;
        while (cut < maxDecimals - minDecimals && text.endsWith(QLatin1Char('0'))) {
            text.chop(1);
            ++cut;
        }
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    const QString intPart = format.left(dot >= 0 ? dot : format.size());
    const bool leadingZero = intPart.contains(QLatin1Char('0'));
    bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        text.remove(0, 1);
    // An integer part without '0', as in "#.##", drops the leading zero, so 0.5 shows ".5".
    if (!leadingZero && text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    if (intPart.contains(QLatin1Char(','))) {
        const int p = int(text.indexOf(QLatin1Char('.')));
        const QString digits = p >= 0 ? text.left(p) : text;
        text = groupThousands(digits) + (p >= 0 ? text.mid(p) : QString());
    }
    // The sign comes back only if a non-zero digit remains, so a negative value that rounds to
    // zero under "0.00" shows "0.00", not "-0.00".
    if (negative && text.contains(QRegularExpression(QStringLiteral("[1-9]"))))
        text.prepend(QLatin1Char('-'));
    return text;
}

QString DataGridModel::displayText(const QVariant &value, ColumnKind kind, const QString &format)
{
    // A null value shows as nothing, whatever the kind.
    if (value.isNull())
        return {};
    switch (kind) {
    case ColumnKind::Number:
    case ColumnKind::Integer: {
        if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())
            return {};
        bool ok = false;
        // Text that does not parse as a number is shown as it is.
        const double v = value.toString().toDouble(&ok);
        return ok ? formatNumber(v, format) : value.toString();
    }
    case ColumnKind::Date:
    case ColumnKind::DateTime: {
        // A QDate becomes the start of its day; anything else goes through Database::toDateTime,
        // and an invalid result shows the raw text.
        const QDateTime dt = value.typeId() == QMetaType::QDate ? value.toDate().startOfDay()
                                                                 : Database::toDateTime(value);
        if (!dt.isValid())
            return value.toString();
        // A DateTime at exactly midnight shows only its date.
        if (kind == ColumnKind::Date || dt.time() == QTime(0, 0))
            return dt.toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case ColumnKind::Time: {
        const QTime t = value.typeId() == QMetaType::QTime ? value.toTime() : Database::toDateTime(value).time();
        return t.isValid() ? t.toString(QStringLiteral("HH:mm:ss")) : value.toString();
    }
    default:
        return value.toString();
    }
}

QString DataGridModel::shownInCell(const QString &text)
{
    if (text.size() <= MaxShownCharacters)
        return text;
    // Example: a 1500-unit text keeps 1000 units plus "…". If the 1000th unit is a high surrogate,
    // only 999 are kept so the pair is not split.
    qsizetype end = MaxShownCharacters;
    if (text.at(end - 1).isHighSurrogate())
        --end; // never half a character
    return text.left(end) + QStringLiteral("…");
}

QVariant DataGridModel::data(const QModelIndex &index, int role) const
{
    const GridColumn *c = index.isValid() ? columnOfSection(index.column()) : nullptr;
    // Sections without a grid column pass through untouched.
    if (!c)
        return QSortFilterProxyModel::data(index, role);
    const int gi = gridColumnOfSection(index.column());
    const bool check = c->editor == ColumnEditor::CheckBox;
    switch (role) {
    case Qt::DisplayRole:
        // A check-box cell shows no text, only its check state.
        if (check)
            return {};
        return displayText(QSortFilterProxyModel::data(index, Qt::EditRole), kindOf(gi), c->displayFormat);
    case Qt::CheckStateRole: {
        if (!check)
            return QSortFilterProxyModel::data(index, role);
        const QVariant v = QSortFilterProxyModel::data(index, Qt::EditRole);
        // Compared as strings: with checkedValue "T", a cell holding "T" is Checked, and any other
        // value, null included, is Unchecked.
        return v.toString() == c->checkedValue.toString() ? Qt::Checked : Qt::Unchecked;
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignmentOf(gi));
    case Qt::ForegroundRole:
        return c->foreground.isValid() ? c->foreground : QSortFilterProxyModel::data(index, role);
    default:
        return QSortFilterProxyModel::data(index, role);
    }
}

bool DataGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const GridColumn *c = index.isValid() ? columnOfSection(index.column()) : nullptr;
    // Toggling a check box writes the column's checked or unchecked value into the cell's
    // EditRole, so the source stores data values, not Qt check states.
    if (c && c->editor == ColumnEditor::CheckBox && role == Qt::CheckStateRole) {
        const bool on = value.toInt() == Qt::Checked;
        return QSortFilterProxyModel::setData(index, on ? c->checkedValue : c->uncheckedValue, Qt::EditRole);
    }
    return QSortFilterProxyModel::setData(index, value, role);
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QSortFilterProxyModel::flags(index);
    const GridColumn *c = index.isValid() ? columnOfSection(index.column()) : nullptr;
    if (!c)
        return f;
    // Editable only when the model and the column are both writable and the source allows editing.
    // A check-box column then becomes checkable instead, never both.
    const bool editable = !m_readOnly && !c->readOnly && c->sourceColumn >= 0 && (f & Qt::ItemIsEditable);
    f &= ~(Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
    if (editable) {
        if (c->editor == ColumnEditor::CheckBox)
            f |= Qt::ItemIsUserCheckable;
        else
            f |= Qt::ItemIsEditable;
    }
    return f;
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        const GridColumn *c = columnOfSection(section);
        if (c && role == Qt::DisplayRole)
            return QString(c->caption).replace(QLatin1Char('|'), QLatin1Char('\n'));
        if (c && role == CaptionRole)
            return c->caption;
        // Every horizontal section is centred, even one with no grid column.
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignCenter);
    }
    return QSortFilterProxyModel::headerData(section, orientation, role);
}

TableSnapshot DataGridModel::snapshot(const QVector<int> &gridOrder) const
{
    TableSnapshot t;
    QVector<int> order = gridOrder;
    // An empty order means grid order 0 … n-1.
    if (order.isEmpty())
        for (int i = 0; i < m_columns.size(); ++i)
            order.append(i);
    QVector<int> sections;
    QVector<int> gridIndexes;
    for (int i : order) {
        const GridColumn &c = m_columns.at(i);
        // Hidden fields and columns without a source section are left out; sections and
        // gridIndexes stay parallel to t.columns.
        if (!c.fieldVisible || c.sourceColumn < 0)
            continue;
        TableColumn tc;
        tc.field = c.field;
        tc.caption = c.caption;
        tc.width = c.width;
        tc.kind = kindOf(i);
        tc.displayFormat = c.displayFormat;
        tc.alignment = alignmentOf(i);
        // The footer text is fixed when the snapshot is taken.
        tc.footer = footerText(i);
        t.columns.append(tc);
        sections.append(c.sourceColumn);
        gridIndexes.append(i);
    }
    // Fetched before counting, so the snapshot covers every row that passes the filter.
    const_cast<DataGridModel *>(this)->fetchAll();
    t.rowCount = rowCount();
    // The lambdas capture this and read cells at call time, so they must not outlive the model.
    // They call the base class data directly to get the raw EditRole, bypassing the display
    // override.
    t.value = [this, sections](int row, int column) {
        return QSortFilterProxyModel::data(index(row, sections.at(column)), Qt::EditRole);
    };
    t.text = [this, sections, gridIndexes](int row, int column) {
        const GridColumn &c = m_columns.at(gridIndexes.at(column));
        const QVariant v = QSortFilterProxyModel::data(index(row, sections.at(column)), Qt::EditRole);
        // A check-box column exports its stored value, not a check mark.
        if (c.editor == ColumnEditor::CheckBox)
            return v.toString();
        return displayText(v, kindOf(gridIndexes.at(column)), c.displayFormat);
    };
    return t;
}
