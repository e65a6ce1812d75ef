#include "rules/maintenance/tabletransfer.h"

#include "rules/masterdata/masterranges.h"

#include "core/database.h"
#include "core/decimal.h"
#include "core/goodslookup.h"
#include "core/paths.h"
#include "core/rowreader.h"
#include "core/rowwriter.h"
#include "core/savefile.h"
#include "core/schema.h"
#include "core/settings.h"
#include "core/sheetreader.h"
#include "core/xlsxexport.h"

#include <QAtomicInt>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

namespace TableTransfer {

namespace {

enum class Kind { Text, Number, Integer, DateTime };

struct TableColumn
{
    QString name;        // as files name it: the schema's spelling
    QString sqlName;     // quoted as this database knows it (the server's names are lower case)
    QString declaration; // as a .dat file declares it
    bool notNull = false;
    Kind kind = Kind::Text;
    int maxLength = 0; // characters a text column holds; 0 for other kinds
};

Kind kindOf(const QString &table, const QString &column, const QString &declared)
{
    if (const Schema::Table *t = Schema::table(table)) {
        for (const Schema::Column &c : t->columns) {
            if (c.name.compare(column, Qt::CaseInsensitive) != 0)
                continue;
            switch (c.type) {
            case Schema::Type::Text:
                return Kind::Text;
            case Schema::Type::Number:
                return Kind::Number;
            case Schema::Type::Integer:
            case Schema::Type::Flag:
                return Kind::Integer;
            case Schema::Type::DateTime:
                return Kind::DateTime;
            }
        }
    }
    const QString d = declared.toUpper();
    if (d.contains(QLatin1String("INT")))
        return Kind::Integer;
    if (d.contains(QLatin1String("NUM")) || d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("DOUB")))
        return Kind::Number;
    return Kind::Text;
}

// The characters a text column holds as the schema gives them; 0 when it sets no limit.
int maxLengthOf(const QString &table, const QString &column, Kind kind)
{
    if (kind != Kind::Text)
        return 0;
    if (const Schema::Table *t = Schema::table(table)) {
        for (const Schema::Column &c : t->columns) {
            if (c.name.compare(column, Qt::CaseInsensitive) == 0)
                return c.length;
        }
    }
    return 0;
}

// Table names come from GG_XTB, a table of the shop's own: still, only a plain name reaches SQL.
QString checkedName(const QString &name)
{
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            throw DbError(QStringLiteral("表名%1无效").arg(name));
    }
    if (name.isEmpty())
        throw DbError(QStringLiteral("表名为空"));
    return name;
}

QString quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// How a .dat file declares a column of the server, as our files declare it.
QString fileDeclaration(Kind kind)
{
    switch (kind) {
    case Kind::Number:
        return QStringLiteral("NUMERIC");
    case Kind::Integer:
        return QStringLiteral("INTEGER");
    case Kind::Text:
    case Kind::DateTime:
        break;
    }
    return QStringLiteral("TEXT COLLATE NOCASE");
}

// The table's columns in the database in use; on the server without its surrogate key.
QVector<TableColumn> columnsOf(const Database &db, const QString &table)
{
    QVector<TableColumn> columns;
    if (db.isServer()) {
        const Schema::Table *known = Schema::table(table);
        for (const QSqlRecord &r : db.rows(QStringLiteral("select column_name, data_type, is_nullable "
                                                          "from information_schema.columns where table_schema = "
                                                          "current_schema() and table_name = lower(?) order by ordinal_position"),
                                           {checkedName(table)})) {
            TableColumn c;
            c.name = r.value(0).toString();
            if (Database::isSurrogateKey(c.name))
                continue;
            c.sqlName = quoted(c.name);
            for (int i = 0; known && i < known->columns.size(); ++i) {
                if (known->columns.at(i).name.compare(c.name, Qt::CaseInsensitive) == 0)
                    c.name = known->columns.at(i).name;
            }
            c.notNull = r.value(2).toString() == QLatin1String("NO");
            c.kind = kindOf(table, c.name, r.value(1).toString());
            c.maxLength = maxLengthOf(table, c.name, c.kind);
            c.declaration = fileDeclaration(c.kind);
            columns.append(c);
        }
    } else {
        QSqlQuery q = db.exec(QStringLiteral("PRAGMA main.table_info(%1)").arg(checkedName(table)));
        while (q.next()) {
            TableColumn c;
            c.name = q.value(1).toString();
            c.sqlName = quoted(c.name);
            c.declaration = q.value(2).toString();
            c.notNull = q.value(3).toInt() != 0;
            c.kind = kindOf(table, c.name, c.declaration);
            c.maxLength = maxLengthOf(table, c.name, c.kind);
            columns.append(c);
        }
    }
    if (columns.isEmpty())
        throw DbError(QStringLiteral("表%1不存在").arg(table));
    return columns;
}

QString sqlNames(const QVector<TableColumn> &columns)
{
    QStringList names;
    for (const TableColumn &c : columns)
        names << c.sqlName;
    return names.join(QLatin1Char(','));
}

// A .dat file attached under the name "xfer" while this lives. The file stays an SQLite file
// on either engine: on SQLite it is attached to the main connection, on the server to a
// connection of its own to an empty in-memory database, and rows go between the two through
// the program.
class DatFile
{
public:
    DatFile(const Database &db, const QString &file)
    {
        if (db.isServer()) {
            static QAtomicInt counter;
            m_own = std::make_unique<Database>(QStringLiteral("tabletransfer-dat%1").arg(counter.fetchAndAddRelaxed(1)));
            QString error;
            if (!m_own->create(QStringLiteral(":memory:"), &error))
                throw DbError(error);
            m_db = m_own.get();
        } else {
            if (db.transactionDepth() > 0)
                throw DbError(QStringLiteral("另一个事务尚未结束"));
            m_db = &db;
        }
        m_db->exec(QStringLiteral("ATTACH DATABASE ? AS xfer"), {file});
    }
    ~DatFile()
    {
        try {
            m_db->exec(QStringLiteral("DETACH DATABASE xfer"));
        } catch (const DbError &) {
            // Nothing to tell in a destructor: the next attach under that name reports it.
        }
    }
    DatFile(const DatFile &) = delete;
    DatFile &operator=(const DatFile &) = delete;

    // The connection the file is attached to.
    const Database &db() const { return *m_db; }
    // The connection of its own on the server, else null.
    Database *own() const { return m_own.get(); }

private:
    std::unique_ptr<Database> m_own;
    const Database *m_db = nullptr;
};

// A scratch file beside `target`, removed unless it was moved into place.
class Scratch
{
public:
    explicit Scratch(const QString &target, const QString &suffix)
        : m_target(QFileInfo(target).absoluteFilePath())
    {
        QTemporaryFile reserve(QFileInfo(m_target).absoluteDir().filePath(QStringLiteral(".export-XXXXXX") + suffix));
        reserve.setAutoRemove(false);
        if (!reserve.open())
            throw DbError(QStringLiteral("无法写入%1：%2").arg(QFileInfo(m_target).absolutePath(), reserve.errorString()));
        m_path = reserve.fileName();
    }
    ~Scratch()
    {
        if (!m_path.isEmpty())
            QFile::remove(m_path);
    }
    QString path() const { return m_path; }
    void moveIntoPlace()
    {
        // In the old file's place in one step once it reached the disk, so it is never missing
        // nor cut short.
        QString error;
        if (!SaveFile::replace(m_path, m_target, &error))
            throw DbError(error);
        m_path.clear();
    }

private:
    QString m_target;
    QString m_path;
};

// Many rows per statement on the server, so an import is not one round trip per row.
int rowsPerStatement(qsizetype columns)
{
    return int(std::clamp<qsizetype>(4000 / std::max<qsizetype>(columns, 1), 1, 200));
}

// Every row of `select` on `from` into `insertHead` (an "insert into t (columns) values") on
// `to`, bound, in statements of several rows each.
void copyRows(const Database &from, const QString &select, const Database &to, const QString &insertHead, int columns)
{
    const QString oneRow = QLatin1Char('(') + QStringList(columns, QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    auto statement = [&](int rows) {
        return to.prepare(insertHead + QStringList(rows, oneRow).join(QLatin1Char(',')));
    };
    const int perStatement = rowsPerStatement(columns);
    std::optional<QSqlQuery> full;
    std::optional<QSqlQuery> single;
    QVariantList values;
    int pending = 0;
    QSqlQuery rows = from.exec(select);
    while (rows.next()) {
        // A NULL goes as NULL: a typed null number would be bound as 0.
        for (int i = 0; i < columns; ++i)
            values << (rows.isNull(i) ? QVariant() : rows.value(i));
        if (++pending < perStatement)
            continue;
        if (!full)
            full.emplace(statement(perStatement));
        to.run(*full, values);
        values.clear();
        pending = 0;
    }
    rows.finish();
    for (int r = 0; r < pending; ++r) {
        if (!single)
            single.emplace(statement(1));
        to.run(*single, values.mid(r * columns, columns));
    }
}

void exportDat(const Database &db, const QString &table, const QString &path)
{
    const QVector<TableColumn> columns = columnsOf(db, table);
    Scratch scratch(path, QStringLiteral(".dat"));
    {
        DatFile file(db, scratch.path());
        const Database &fileDb = file.db();
        fileDb.exec(QStringLiteral("PRAGMA xfer.journal_mode=OFF"));
        fileDb.exec(QStringLiteral("PRAGMA xfer.synchronous=OFF"));
        QStringList defs;
        QStringList names;
        for (const TableColumn &c : columns) {
            defs << quoted(c.name) + QLatin1Char(' ') + c.declaration + (c.notNull ? QStringLiteral(" NOT NULL") : QString());
            names << quoted(c.name);
        }
        fileDb.exec(QStringLiteral("CREATE TABLE xfer.%1 (%2)").arg(table, defs.join(QStringLiteral(", "))));
        if (Database *own = file.own()) {
            Transaction writing(*own);
            copyRows(db, QStringLiteral("select %1 from %2 order by %3").arg(sqlNames(columns), table, db.insertionOrder()),
                     *own, QStringLiteral("INSERT INTO xfer.%1 (%2) VALUES ").arg(table, names.join(QLatin1Char(','))),
                     int(columns.size()));
            writing.commit();
        } else {
            db.exec(QStringLiteral("INSERT INTO xfer.%1 SELECT * FROM main.%1 ORDER BY %2").arg(table, db.insertionOrder()));
        }
    }
    scratch.moveIntoPlace();
}

// "yyyy-MM-dd HH:mm:ss" (or the date alone) from `minYear` on; false for anything else.
// Workbook dates start in 1900.
bool parseStoredDate(QByteArrayView s, QDateTime *when, int minYear = 1900)
{
    auto digits = [&](int from, int count, int *value) {
        int v = 0;
        for (int i = from; i < from + count; ++i) {
            const char c = s[i];
            if (c < '0' || c > '9')
                return false;
            v = v * 10 + (c - '0');
        }
        *value = v;
        return true;
    };
    if (s.size() != 10 && s.size() != 19)
        return false;
    int y, mo, d, h = 0, mi = 0, sec = 0;
    if (!digits(0, 4, &y) || s[4] != '-' || !digits(5, 2, &mo) || s[7] != '-' || !digits(8, 2, &d))
        return false;
    if (s.size() == 19
        && (s[10] != ' ' || !digits(11, 2, &h) || s[13] != ':' || !digits(14, 2, &mi) || s[16] != ':'
            || !digits(17, 2, &sec)))
        return false;
    if (y < minYear || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 59)
        return false;
    const QDate day(y, mo, d);
    if (!day.isValid())
        return false;
    *when = QDateTime(day, QTime(h, mi, sec));
    return true;
}

QByteArray plainNumber(double value)
{
    return QByteArray::number(value, 'g', 15);
}

void exportXlsx(const Database &db, const QString &table, const QString &path)
{
    const QVector<TableColumn> columns = columnsOf(db, table);
    const qint64 rows = db.scalar(QStringLiteral("select count(*) from %1").arg(table)).toLongLong();
    if (rows > MaxSheetRows)
        throw DbError(QStringLiteral("表%1有%2行，超过Excel工作表最多%3行").arg(table).arg(rows).arg(MaxSheetRows));

    XlsxExport::WriterOptions options;
    options.constantMemory = true;
    options.sheetName = SheetName;
    XlsxExport::Writer writer(path, options);
    if (!writer.isOpen())
        throw DbError(writer.error());
    XlsxExport::Style dateStyle;
    dateStyle.numberFormat = QStringLiteral("yyyy-mm-dd hh:mm:ss");
    lxw_format *dateFormat = writer.addFormat(dateStyle);
    for (int c = 0; c < columns.size(); ++c)
        writer.text(0, c, columns.at(c).name);

    int row = 0;
    QByteArray buffer;
    RowReader::read(
        db, QStringLiteral("select %1 from %2 order by %3").arg(sqlNames(columns), table, db.insertionOrder()), {},
        [](const QVector<RowReader::Column> &) {},
        [&](const RowReader::Cell *cells) {
            ++row;
            for (int c = 0; c < columns.size(); ++c) {
                const RowReader::Cell &cell = cells[c];
                const Kind kind = columns.at(c).kind;
                if (cell.kind == RowReader::Cell::Kind::Null)
                    continue;
                if (cell.kind == RowReader::Cell::Kind::Number) {
                    // A text column keeps text, so codes never turn into numbers.
                    if (kind == Kind::Text)
                        writer.utf8(row, c, plainNumber(cell.number).constData());
                    else
                        writer.number(row, c, cell.number);
                    continue;
                }
                QDateTime when;
                if (kind == Kind::DateTime && parseStoredDate(cell.utf8, &when)) {
                    writer.dateTime(row, c, when, dateFormat);
                    continue;
                }
                // The writer takes texts ending in a 0.
                buffer.resize(cell.utf8.size());
                std::memcpy(buffer.data(), cell.utf8.data(), size_t(cell.utf8.size()));
                writer.utf8(row, c, buffer.constData());
            }
        });
    if (!writer.cellsOk())
        throw DbError(writer.cellError());
    QString error;
    if (!writer.finish(&error))
        throw DbError(error);
}

// Workbook dates count 1900 as a leap year: from 1900-03-01 (serial 61) on, day 0 is
// 1899-12-30; before it, day 1 is 1900-01-01 (the serial 60 of the missing 1900-02-29 reads
// as 02-28).
QString storedDateOfSerial(double serial)
{
    const qint64 seconds = qint64(std::llround(serial * 86400.0));
    const QDate dayZero = serial < 60 ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
    const QDateTime at = QDateTime(dayZero, QTime(0, 0)).addSecs(seconds);
    return Database::dateTimeText(at);
}

// Serials a workbook can show as a date: 1899-12-30 to 9999-12-31.
constexpr double LastDateSerial = 2958466.0;

// A number as QString::toDouble reads it: spaces around it and a leading '+' allowed.
bool parseNumber(QByteArrayView text, double *number)
{
    text = text.trimmed();
    if (text.startsWith('+') && !text.startsWith("+-"))
        text = text.sliced(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *number);
    return !text.isEmpty() && ec == std::errc() && end == text.data() + text.size();
}

// Why a file's value does not fit its column.
enum class Fault { None, NotNumber, NotWhole, OutOfRange, NotDate, FormulaError };

QString faultText(Fault fault)
{
    switch (fault) {
    case Fault::NotNumber:
        return QStringLiteral("不是数字");
    case Fault::NotWhole:
        return QStringLiteral("不是整数");
    case Fault::OutOfRange:
        return QStringLiteral("超出范围");
    case Fault::NotDate:
        return QStringLiteral("不是日期");
    case Fault::FormulaError:
        return QStringLiteral("是公式的错误值");
    case Fault::None:
        break;
    }
    return {};
}

// Whole numbers a double holds exactly.
constexpr double LargestWhole = 9007199254740992.0;

// A number for a column of `kind` other than text.
Fault numberFault(Kind kind, double number)
{
    if (!std::isfinite(number))
        return kind == Kind::DateTime ? Fault::NotDate : Fault::NotNumber;
    switch (kind) {
    case Kind::Number:
        return Decimal::inRange(number) ? Fault::None : Fault::OutOfRange;
    case Kind::Integer:
        if (std::fabs(number) > LargestWhole)
            return Fault::OutOfRange;
        return number == std::floor(number) ? Fault::None : Fault::NotWhole;
    case Kind::DateTime:
        return number >= 0 && number < LastDateSerial ? Fault::None : Fault::NotDate;
    case Kind::Text:
        break;
    }
    return Fault::None;
}

// A date column takes "" (no date), "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss".
bool isDateText(QByteArrayView text)
{
    QDateTime when;
    return text.isEmpty() || parseStoredDate(text, &when, 1);
}

// A value of a file as the table will hold it.
struct Value
{
    enum class Type { Null, Text, Integer, Number };
    Type type = Type::Null;
    QByteArrayView text; // Type::Text: the cell's own, or `made`
    qint64 integer = 0;
    double number = 0;
    QByteArray made;
};

// A worksheet's cell for a column of `kind`; Fault::None with `out` set when it fits.
Fault fromSheet(Kind kind, const SheetReader::Cell &cell, Value *out)
{
    out->type = Value::Type::Null;
    switch (cell.kind) {
    case SheetReader::Cell::Kind::Empty:
        return Fault::None;
    case SheetReader::Cell::Kind::Error:
        // Not a value at all, whatever the column: the sheet could not work it out.
        return kind == Kind::Number || kind == Kind::Integer ? Fault::NotNumber
               : kind == Kind::DateTime                      ? Fault::NotDate
                                                             : Fault::FormulaError;
    case SheetReader::Cell::Kind::Text:
        if (kind == Kind::Text) {
            // An empty text is "", not NULL.
            out->type = Value::Type::Text;
            out->text = cell.utf8;
            return Fault::None;
        }
        if (kind == Kind::DateTime) {
            if (!isDateText(cell.utf8))
                return Fault::NotDate;
            out->type = Value::Type::Text;
            out->text = cell.utf8;
            return Fault::None;
        }
        if (cell.utf8.trimmed().isEmpty())
            return Fault::None; // a number column's empty text holds no number
        break;
    case SheetReader::Cell::Kind::Number:
        break;
    }
    double number = 0;
    if (!parseNumber(cell.utf8, &number)) {
        if (kind != Kind::Text)
            return kind == Kind::DateTime ? Fault::NotDate : Fault::NotNumber;
        out->type = Value::Type::Text;
        out->text = cell.utf8;
        return Fault::None;
    }
    if (const Fault fault = numberFault(kind, number); fault != Fault::None)
        return fault;
    switch (kind) {
    case Kind::Text:
        // Numbers read into text columns as plain numbers: "1", not "1.0".
        out->made = plainNumber(number);
        out->type = Value::Type::Text;
        out->text = out->made;
        break;
    case Kind::DateTime:
        out->made = storedDateOfSerial(number).toUtf8();
        out->type = Value::Type::Text;
        out->text = out->made;
        break;
    case Kind::Integer:
        out->type = Value::Type::Integer;
        out->integer = qint64(number);
        break;
    case Kind::Number:
        out->type = Value::Type::Number;
        out->number = number;
        break;
    }
    return Fault::None;
}

// A value of a .dat file for a column of `kind`: copied as it is when it fits.
Fault fromDat(Kind kind, const RowReader::Cell &cell)
{
    switch (cell.kind) {
    case RowReader::Cell::Kind::Null:
        return Fault::None;
    case RowReader::Cell::Kind::Number:
        return kind == Kind::Text ? Fault::None : kind == Kind::DateTime ? Fault::NotDate : numberFault(kind, cell.number);
    case RowReader::Cell::Kind::Text:
        if (kind == Kind::Text)
            return Fault::None;
        if (kind == Kind::DateTime)
            return isDateText(cell.utf8) ? Fault::None : Fault::NotDate;
        // SQLite keeps a text that is no number in a NUMERIC column; the table must not.
        return Fault::NotNumber;
    }
    return Fault::None;
}

void bind(RowWriter &insert, int i, const Value &value)
{
    switch (value.type) {
    case Value::Type::Null:
        insert.setNull(i);
        break;
    case Value::Type::Text:
        insert.setText(i, value.text);
        break;
    case Value::Type::Integer:
        insert.setInteger(i, value.integer);
        break;
    case Value::Type::Number:
        insert.setNumber(i, value.number);
        break;
    }
}

// Characters of UTF-8 text as the program's strings count them (UTF-16 units).
qsizetype characters(QByteArrayView utf8)
{
    qsizetype n = 0;
    for (const char ch : utf8) {
        const auto c = uchar(ch);
        n += (c & 0xC0) != 0x80 ? 1 : 0;
        n += c >= 0xF0 ? 1 : 0; // a character beyond the first plane takes two
    }
    return n;
}

// The beginning of a long text, enough to show it.
QString shownStart(QByteArrayView utf8)
{
    return QString::fromUtf8(utf8.first(std::min<qsizetype>(utf8.size(), 256)));
}

// ASCII letters folded as the unique keys compare them (NOCASE on the file, citext on the server).
void appendFolded(QByteArray &key, QByteArrayView text)
{
    for (const char c : text)
        key += c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// What the user reads of a failure: our own texts (Chinese) and a lost connection as they are;
// the database's own words (English) go to the log and `reason` to the user.
QString userReason(const DbError &e, const QString &reason)
{
    const QString text = e.text();
    if (e.connectionLost() || (!text.isEmpty() && text.at(0).unicode() > 0x7F))
        return text;
    qWarning().noquote() << "table import:" << text;
    return reason;
}

// A file that does not fit its table, said as the user sees the file: rows numbered as the
// sheet numbers them, the header row being row 1.
struct Refusal
{
    QString text;
};

// A failure already said with its file and table.
class Failed : public DbError
{
public:
    using DbError::DbError;
};

// The file and table an import works on, and what its header row gives.
class ImportPlan
{
public:
    ImportPlan(const Database &db, const QString &table, const QString &file)
        : m_table(table)
        , m_file(QDir::toNativeSeparators(file))
        , m_columns(columnsOf(db, table))
    {
        // What the table needs of every row: its unique key and its NOT NULL columns.
        const Schema::Table *known = Schema::table(table);
        for (const TableColumn &c : m_columns) {
            bool needed = c.notNull;
            if (known) {
                needed = known->uniqueKey.contains(c.name, Qt::CaseInsensitive);
                for (const Schema::Column &k : known->columns)
                    needed = needed || (k.notNull && k.name.compare(c.name, Qt::CaseInsensitive) == 0);
            }
            m_needed << needed;
        }
        for (const QString &k : known ? known->uniqueKey : QStringList()) {
            for (int c = 0; c < m_columns.size(); ++c) {
                if (m_columns.at(c).name.compare(k, Qt::CaseInsensitive) == 0)
                    m_key << c;
            }
        }
        if (m_key.size() != (known ? known->uniqueKey.size() : 0))
            m_key.clear();
    }

    const QString &table() const { return m_table; }
    const QVector<TableColumn> &columns() const { return m_columns; }

    // Before reading a header row.
    void clearHeader() { m_taken.clear(); }

    // The table's column of the file's column `name`, -1 when it has none or the file named
    // it before.
    int take(const QString &name)
    {
        for (int c = 0; c < m_columns.size(); ++c) {
            if (m_columns.at(c).name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) {
                if (m_taken.contains(c))
                    return -1;
                m_taken << c;
                return c;
            }
        }
        return -1;
    }
    // The table's columns the header named, in the file's order.
    const QVector<int> &taken() const { return m_taken; }
    QStringList takenNames() const
    {
        QStringList names;
        for (const int c : m_taken)
            names << m_columns.at(c).sqlName;
        return names;
    }

    // After the header: it names every column the table needs, and at least one.
    void checkHeader()
    {
        m_keyPositions.clear();
        for (const int k : m_key)
            m_keyPositions << int(m_taken.indexOf(k));
        QStringList missing;
        for (int c = 0; c < m_columns.size(); ++c) {
            if (m_needed.at(c) && !m_taken.contains(c))
                missing << m_columns.at(c).name;
        }
        if (!missing.isEmpty())
            refuse(QStringLiteral("第 1 行没有 %1 列").arg(missing.join(QStringLiteral("、"))));
        if (m_taken.isEmpty())
            refuse(QStringLiteral("第 1 行没有这个表的任何列"));
    }

    void checkValue(int row, int column, Fault fault, const QString &shown) const
    {
        if (fault != Fault::None) {
            refuse(QStringLiteral("第 %1 行 %2 列的值“%3”%4")
                       .arg(row)
                       .arg(m_columns.at(column).name, shortened(shown), faultText(fault)));
        }
    }
    // A master figure that feeds money (a discount, a price, a points rule) within its range.
    void checkRange(int row, int column, const QVariant &value, const QString &shown) const
    {
        const QString why = MasterRanges::problem(m_table, m_columns.at(column).name, value);
        if (!why.isEmpty())
            refuse(QStringLiteral("第 %1 行 %2 列的值“%3”不可用：%4")
                       .arg(row)
                       .arg(m_columns.at(column).name, shortened(shown), why));
    }
    void checkPresent(int row, int column, bool present) const
    {
        if (!present && m_needed.at(column))
            refuse(QStringLiteral("第 %1 行 %2 列没有值").arg(row).arg(m_columns.at(column).name));
    }
    // A text no longer than its column; `cut`: the reader kept only the text's beginning.
    void checkLength(int row, int column, QByteArrayView utf8, bool cut) const
    {
        const TableColumn &c = m_columns.at(column);
        const qsizetype length = cut ? 0 : characters(utf8);
        if (!cut && (c.maxLength <= 0 || length <= c.maxLength))
            return;
        // A cut text is longer than a workbook cell can be, whatever its characters.
        const QString size = cut ? QStringLiteral("超过 %1 个字符").arg(SheetReader::MaxCellCharacters)
                                 : QStringLiteral("有 %1 个字符").arg(length);
        const QString allowed = c.maxLength > 0 ? QStringLiteral("，该列最多 %1 个字符").arg(c.maxLength) : QString();
        refuse(QStringLiteral("第 %1 行 %2 列的值“%3”%4%5")
                   .arg(row)
                   .arg(c.name, shortened(shownStart(utf8)), size, allowed));
    }

    // The key of each row, in the order of plan.taken(): a code that is not blank, and no two
    // rows with the same key. `text(v)` is the row's value at taken position v, null for NULL.
    template<typename Text>
    void checkKey(int row, const Text &text)
    {
        if (m_key.isEmpty())
            return;
        QByteArray key;
        QStringList shown;
        for (int i = 0; i < m_keyPositions.size(); ++i) {
            const std::optional<QByteArrayView> part = text(m_keyPositions.at(i));
            if (!part)
                return; // NULLs never meet in a unique key
            const QString value = QString::fromUtf8(*part);
            // The code names the row: blanks name nothing. A later part (a batch) may be empty.
            if (i == 0 && value.trimmed().isEmpty())
                refuse(QStringLiteral("第 %1 行 %2 列没有值").arg(row).arg(m_columns.at(m_key.at(i)).name));
            if (i > 0)
                key += '\x1f';
            appendFolded(key, *part);
            shown << QStringLiteral("“%1”").arg(shortened(value));
        }
        const auto at = m_seen.constFind(key);
        if (at != m_seen.cend()) {
            refuse(QStringLiteral("第 %1 行 %2 列的值%3与第 %4 行重复")
                       .arg(row)
                       .arg(keyNames(), shown.join(QString()))
                       .arg(at.value()));
        }
        m_seen.insert(key, row);
    }
    // Adding: no row of the file has a key the table already holds.
    void checkAgainstTable(const Database &db) const
    {
        if (m_key.isEmpty() || m_seen.isEmpty())
            return;
        QStringList names;
        for (const int k : m_key)
            names << m_columns.at(k).sqlName;
        QByteArray key;
        RowReader::read(
            db, QStringLiteral("select %1 from %2").arg(names.join(QLatin1Char(',')), m_table), {},
            [](const QVector<RowReader::Column> &) {},
            [&](const RowReader::Cell *cells) {
                key.resize(0);
                QStringList shown;
                for (int i = 0; i < m_key.size(); ++i) {
                    if (cells[i].kind == RowReader::Cell::Kind::Null)
                        return;
                    const QByteArray text = cells[i].kind == RowReader::Cell::Kind::Number ? plainNumber(cells[i].number)
                                                                                           : cells[i].utf8.toByteArray();
                    if (i > 0)
                        key += '\x1f';
                    appendFolded(key, text);
                    shown << QStringLiteral("“%1”").arg(shortened(QString::fromUtf8(text)));
                }
                const auto found = m_seen.constFind(key);
                if (found != m_seen.cend()) {
                    refuse(QStringLiteral("第 %1 行 %2 列的值%3在表中已有")
                               .arg(found.value())
                               .arg(keyNames(), shown.join(QString())));
                }
            });
    }

    [[noreturn]] void refuse(const QString &what) const
    {
        throw Refusal{QStringLiteral("文件 %1 表 %2 %3。").arg(m_file, m_table, what)};
    }
    // A failure reading the file or writing the table.
    Failed failed(const QString &why, int row = 0) const
    {
        if (row > 0)
            return Failed(QStringLiteral("文件 %1 表 %2 第 %3 行：%4").arg(m_file, m_table).arg(row).arg(why));
        return Failed(QStringLiteral("文件 %1 表 %2：%3").arg(m_file, m_table, why));
    }

private:
    static QString shortened(const QString &text)
    {
        return text.size() > 50 ? text.left(50) + QStringLiteral("…") : text;
    }
    QString keyNames() const
    {
        QStringList names;
        for (const int k : m_key)
            names << m_columns.at(k).name;
        return names.join(QStringLiteral("、"));
    }

    QString m_table;
    QString m_file;
    QVector<TableColumn> m_columns;
    QVector<bool> m_needed;
    QVector<int> m_taken;
    QVector<int> m_key;          // the table's columns of its unique key
    QVector<int> m_keyPositions; // where they are among m_taken
    QHash<QByteArray, int> m_seen; // each key of the file, folded, with its row
};

// Reads the worksheet of `file` row by row. Throws DbError when it cannot be read.
void readSheet(const ImportPlan &plan, const QString &file, bool oldFormat, const SheetReader::Row &onRow)
{
    QString error;
    const bool read = oldFormat ? SheetReader::readXls(file, SheetName, onRow, &error)
                                : SheetReader::readXlsx(file, SheetName, onRow, &error);
    if (!read)
        throw plan.failed(error);
}

// One pass over a worksheet: the header row maps the file's columns, every other row is
// checked cell by cell and, given a database to write to, inserted. The same pass checks the
// whole file before the table is touched and writes it after.
void sheetPass(ImportPlan &plan, const QString &file, bool oldFormat, const Database *writeTo)
{
    QVector<int> target; // file column -> table column, -1 when the table has none
    bool started = false;
    QVector<Value> values;
    std::optional<RowWriter> insert;
    static const SheetReader::Cell missing;
    readSheet(plan, file, oldFormat, [&](int row, const QVector<SheetReader::Cell> &cells) {
        if (!started) {
            started = true;
            if (row != 0)
                plan.refuse(QStringLiteral("第 1 行应为字段名"));
            plan.clearHeader();
            for (const SheetReader::Cell &cell : cells)
                target.append(cell.kind == SheetReader::Cell::Kind::Text ? plan.take(cell.text()) : -1);
            plan.checkHeader();
            values.resize(plan.taken().size());
            if (writeTo) {
                const QStringList names = plan.takenNames();
                insert.emplace(*writeTo,
                               QStringLiteral("insert into %1 (%2) values (%3)")
                                   .arg(plan.table(), names.join(QLatin1Char(',')),
                                        QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                               int(names.size()));
            }
            return;
        }
        const int shownRow = row + 1;
        bool any = false;
        int i = 0;
        for (int f = 0; f < target.size(); ++f) {
            const int c = target.at(f);
            if (c < 0)
                continue;
            const SheetReader::Cell &cell = f < cells.size() ? cells.at(f) : missing;
            if (cell.cut)
                plan.checkLength(shownRow, c, cell.utf8, true);
            Value &value = values[i++];
            if (const Fault fault = fromSheet(plan.columns().at(c).kind, cell, &value); fault != Fault::None)
                plan.checkValue(shownRow, c, fault, cell.text());
            if (value.type == Value::Type::Number)
                plan.checkRange(shownRow, c, value.number, cell.text());
            else if (value.type == Value::Type::Integer)
                plan.checkRange(shownRow, c, value.integer, cell.text());
            else if (value.type == Value::Type::Text)
                plan.checkRange(shownRow, c, QString::fromUtf8(value.text), cell.text());
            if (value.type == Value::Type::Text)
                plan.checkLength(shownRow, c, value.text, false);
            any = any || cell.kind != SheetReader::Cell::Kind::Empty;
        }
        if (!any)
            return; // an empty row of the sheet
        for (int v = 0; v < values.size(); ++v)
            plan.checkPresent(shownRow, plan.taken().at(v), values.at(v).type != Value::Type::Null);
        if (!insert) {
            plan.checkKey(shownRow, [&](int v) -> std::optional<QByteArrayView> {
                // Key columns are text columns: a value there is a text.
                const Value &value = values.at(v);
                return value.type == Value::Type::Text ? std::optional<QByteArrayView>(value.text) : std::nullopt;
            });
            return;
        }
        for (int v = 0; v < values.size(); ++v)
            bind(*insert, v, values.at(v));
        try {
            insert->run();
        } catch (const DbError &e) {
            throw plan.failed(userReason(e, QStringLiteral("数据库拒绝写入这一行")), shownRow);
        }
    });
    if (!started)
        plan.refuse(QStringLiteral("第 1 行应为字段名"));
}

// The table of a .dat file: the one its name says. Another table, even the file's only one, is
// another table's rows.
QString datSource(const ImportPlan &plan, const Database &fileDb)
{
    QStringList found;
    for (const QSqlRecord &r : fileDb.rows(QStringLiteral("select name from xfer.sqlite_master where type='table'")))
        found << r.value(0).toString();
    for (const QString &name : found) {
        if (name.compare(plan.table(), Qt::CaseInsensitive) == 0)
            return name;
    }
    if (found.isEmpty())
        plan.refuse(QStringLiteral("不在文件中：文件中没有任何表"));
    plan.refuse(QStringLiteral("不在文件中：文件中的表是 %1").arg(found.join(QStringLiteral("、"))));
}

// The .dat file's columns the table has, named as the file names them, in the order of
// plan.taken().
QStringList datColumns(ImportPlan &plan, const Database &fileDb, const QString &source)
{
    plan.clearHeader();
    QStringList from;
    QSqlQuery q = fileDb.exec(QStringLiteral("PRAGMA xfer.table_xinfo(%1)").arg(quoted(source)));
    QString computed;
    while (q.next()) {
        const QString name = q.value(1).toString();
        // A computed column is worked out as it is read, by the file's own expression: one
        // value could be made to take gigabytes. No program writes such a file for a table.
        if (q.value(6).toInt() != 0 && computed.isEmpty())
            computed = name;
        if (plan.take(name) >= 0)
            from << quoted(name);
    }
    q.finish();
    if (!computed.isEmpty())
        plan.refuse(QStringLiteral("%1 列是计算列，不能导入").arg(computed));
    plan.checkHeader();
    return from;
}

// Every row of the .dat file checked against its column, before the table is touched.
void checkDat(ImportPlan &plan, const Database &fileDb, const QString &select)
{
    int shownRow = 1;
    const QVector<int> &taken = plan.taken();
    QVector<QByteArray> numbers(taken.size());
    try {
        RowReader::read(
            fileDb, select, {}, [](const QVector<RowReader::Column> &) {},
            [&](const RowReader::Cell *cells) {
                ++shownRow;
                for (int v = 0; v < taken.size(); ++v) {
                    const RowReader::Cell &cell = cells[v];
                    const int c = taken.at(v);
                    const Fault fault = fromDat(plan.columns().at(c).kind, cell);
                    if (cell.kind == RowReader::Cell::Kind::Number)
                        numbers[v] = plainNumber(cell.number);
                    const QByteArrayView text = cell.kind == RowReader::Cell::Kind::Number ? QByteArrayView(numbers.at(v))
                                                                                           : cell.utf8;
                    if (fault != Fault::None)
                        plan.checkValue(shownRow, c, fault, shownStart(text));
                    if (cell.kind == RowReader::Cell::Kind::Number)
                        plan.checkRange(shownRow, c, cell.number, shownStart(text));
                    else if (cell.kind == RowReader::Cell::Kind::Text)
                        plan.checkRange(shownRow, c, QString::fromUtf8(cell.utf8), shownStart(text));
                    plan.checkPresent(shownRow, c, cell.kind != RowReader::Cell::Kind::Null);
                    if (plan.columns().at(c).kind == Kind::Text)
                        plan.checkLength(shownRow, c, text, false);
                }
                plan.checkKey(shownRow, [&](int v) -> std::optional<QByteArrayView> {
                    if (cells[v].kind == RowReader::Cell::Kind::Null)
                        return std::nullopt;
                    return cells[v].kind == RowReader::Cell::Kind::Number ? QByteArrayView(numbers.at(v)) : cells[v].utf8;
                });
            });
    } catch (const Refusal &) {
        throw;
    } catch (const DbError &e) {
        throw plan.failed(userReason(e, QStringLiteral("无法读取，文件已损坏")), shownRow + 1);
    }
}

void importRowsFromDat(const Database &db, const ImportPlan &plan, const DatFile &dat, const QString &source,
                       const QStringList &from)
{
    const QStringList into = plan.takenNames();
    try {
        if (db.isServer()) {
            copyRows(dat.db(),
                     QStringLiteral("select %1 from xfer.%2 order by rowid").arg(from.join(QLatin1Char(',')), quoted(source)),
                     db, QStringLiteral("insert into %1 (%2) values ").arg(plan.table(), into.join(QLatin1Char(','))),
                     int(into.size()));
            return;
        }
        db.exec(QStringLiteral("insert into main.%1 (%2) select %3 from xfer.%4 order by rowid")
                    .arg(plan.table(), into.join(QLatin1Char(',')), from.join(QLatin1Char(',')), quoted(source)));
    } catch (const DbError &e) {
        throw plan.failed(userReason(e, QStringLiteral("数据库拒绝写入这个文件的行，文件可能已损坏")));
    }
}

} // namespace

QStringList listedTables(const Database &db)
{
    QStringList tables;
    for (const QSqlRecord &r : db.rows(QStringLiteral("select MC from GG_XTB order by %1").arg(db.insertionOrder())))
        tables << r.value(0).toString();
    return tables;
}

void clearSelection(const Database &db)
{
    db.execute(QStringLiteral("update GG_XTB set XZ='F'"));
}

QString basePath(const QString &folder, const QString &table)
{
    QString base = folder;
    if (!base.endsWith(QLatin1Char('/')) && !base.endsWith(QLatin1Char('\\')))
        base += QLatin1Char('/');
    return Paths::normalize(base + table);
}

QString filePath(const QString &folder, const QString &table, Format format)
{
    return basePath(folder, table) + (format == Format::Dat ? QStringLiteral(".dat") : QStringLiteral(".xlsx"));
}

QString startFolder()
{
    const QString folder = Settings::value(Settings::ExportFolder);
    if (!folder.isEmpty())
        return folder;
    return Paths::resolve(QStringLiteral("Backup"));
}

void exportTable(const Database &db, const QString &table, const QString &path, Format format)
{
    checkedName(table);
    if (format == Format::Dat)
        exportDat(db, table, path);
    else
        exportXlsx(db, table, path);
}

namespace {

// The goods' lookup index follows each goods row by trigger; for a whole catalogue it is made
// again once, inside the import's transaction, which is several times faster.
class GoodsIndexPause
{
public:
    GoodsIndexPause(const Database &db, const QString &table)
        : m_db(db)
        , m_paused(table.compare(QStringLiteral("BM_SP"), Qt::CaseInsensitive) == 0 && GoodsLookup::hasIndex(db))
    {
        if (m_paused)
            GoodsLookup::dropIndex(db);
    }
    void resume()
    {
        if (m_paused)
            GoodsLookup::createIndex(m_db);
    }

private:
    const Database &m_db;
    bool m_paused;
};

} // namespace

bool importTable(Database &db, const QString &table, const QString &folder, Format format, Mode mode)
{
    checkedName(table);
    const QString base = basePath(folder, table);
    auto existing = [](const QString &path) {
        const QFileInfo info(Paths::normalize(path));
        return info.isFile() ? info.absoluteFilePath() : QString();
    };
    QString file;
    bool oldFormat = false;
    if (format == Format::Dat) {
        file = existing(base + QStringLiteral(".dat"));
    } else {
        file = existing(base + QStringLiteral(".xlsx"));
        oldFormat = file.isEmpty();
        if (oldFormat)
            file = existing(base + QStringLiteral(".xls"));
    }
    if (file.isEmpty())
        return false;

    ImportPlan plan(db, table, file);
    // Any failure is said with the file and the table; the table is left as it was.
    // `reason` is what the user reads when the database's own words are English.
    auto run = [&](const QString &reason, const std::function<void()> &step) {
        try {
            step();
        } catch (const Refusal &r) {
            throw Failed(r.text);
        } catch (const Failed &) {
            throw;
        } catch (const DbError &e) {
            throw plan.failed(userReason(e, reason));
        }
    };
    auto replacing = [&](const std::function<void()> &insert) {
        run(QStringLiteral("写入数据库失败，表没有改变"), [&] {
            Transaction transaction(db);
            GoodsIndexPause index(db, table);
            if (mode == Mode::Replace)
                db.execute(QStringLiteral("delete from %1").arg(table));
            insert();
            index.resume();
            transaction.commit();
        });
    };

    if (format == Format::Dat) {
        std::optional<DatFile> dat;
        QString source;
        QStringList from;
        // The whole file is read and checked before the table is touched.
        run(QStringLiteral("无法读取，文件已损坏或不是数据文件"), [&] {
            dat.emplace(db, file);
            source = datSource(plan, dat->db());
            from = datColumns(plan, dat->db(), source);
            checkDat(plan, dat->db(),
                     QStringLiteral("select %1 from xfer.%2 order by rowid").arg(from.join(QLatin1Char(',')), quoted(source)));
        });
        if (mode == Mode::Add)
            run(QStringLiteral("无法读取表中已有的行"), [&] { plan.checkAgainstTable(db); });
        replacing([&] { importRowsFromDat(db, plan, *dat, source, from); });
        return true;
    }
    // Read twice, so a sheet of many rows never sits in memory: checked whole first, then written.
    run(QStringLiteral("无法读取"), [&] { sheetPass(plan, file, oldFormat, nullptr); });
    if (mode == Mode::Add)
        run(QStringLiteral("无法读取表中已有的行"), [&] { plan.checkAgainstTable(db); });
    replacing([&] { sheetPass(plan, file, oldFormat, &db); });
    return true;
}

bool exportAll(Database &db, const QString &folder, Format format, const Progress &progress, QString *error)
{
    try {
        const QStringList tables = listedTables(db);
        for (int i = 0; i < tables.size(); ++i) {
            if (progress)
                progress(i + 1);
            exportTable(db, tables.at(i), filePath(folder, tables.at(i), format), format);
        }
    } catch (const DbError &e) {
        if (error)
            *error = e.text();
        return false;
    }
    return true;
}

bool importAll(Database &db, const QString &folder, Format format, Mode mode, const Progress &progress,
               QString *error)
{
    QStringList done;
    try {
        const QStringList tables = listedTables(db);
        for (int i = 0; i < tables.size(); ++i) {
            if (progress)
                progress(i + 1);
            if (importTable(db, tables.at(i), folder, format, mode))
                done << tables.at(i);
        }
    } catch (const DbError &e) {
        // Tables imported before the failure stay imported: say which.
        if (error) {
            QString text = e.text();
            if (!text.endsWith(QStringLiteral("。")) && !text.endsWith(QStringLiteral("！")))
                text += QStringLiteral("。");
            *error = text
                     + (done.isEmpty() ? QStringLiteral("没有导入任何表。")
                                       : QStringLiteral("已导入的表：%1。").arg(done.join(QStringLiteral("、"))));
        }
        return false;
    }
    return true;
}

} // namespace TableTransfer
