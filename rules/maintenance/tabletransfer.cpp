#include "rules/maintenance/tabletransfer.h"

#include "core/database.h"
#include "core/goodslookup.h"
#include "core/paths.h"
#include "core/rowreader.h"
#include "core/rowwriter.h"
#include "core/schema.h"
#include "core/settings.h"
#include "core/sheetreader.h"
#include "core/xlsxexport.h"

#include <QAtomicInt>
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
        // rename(2) replaces the old file in one step, so it is never missing.
        if (std::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(m_target).constData()) != 0)
            throw DbError(QStringLiteral("无法写入%1").arg(m_target));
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

// "yyyy-MM-dd HH:mm:ss" (or the date alone) as a workbook date; false for anything else.
bool parseStoredDate(QByteArrayView s, QDateTime *when)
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
    // Workbook dates start in 1900.
    if (y < 1900 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 59)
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

// 1899-12-30 is day 0 of workbook dates (with the 1900 leap-year quirk already folded in).
QString storedDateOfSerial(double serial)
{
    const qint64 seconds = qint64(std::llround(serial * 86400.0));
    const QDateTime at = QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addSecs(seconds);
    return Database::dateTimeText(at);
}

// A number as QString::toDouble reads it: spaces around it and a leading '+' allowed.
bool parseNumber(QByteArrayView text, double *number)
{
    text = text.trimmed();
    if (text.startsWith('+') && !text.startsWith("+-"))
        text = text.sliced(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *number);
    return !text.isEmpty() && ec == std::errc() && end == text.data() + text.size();
}

void setValue(RowWriter &insert, int i, Kind kind, const SheetReader::Cell &cell)
{
    switch (cell.kind) {
    case SheetReader::Cell::Kind::Empty:
        insert.setNull(i);
        return;
    case SheetReader::Cell::Kind::Text:
        // An empty text is "", not NULL.
        insert.setText(i, cell.utf8);
        return;
    case SheetReader::Cell::Kind::Number:
        break;
    }
    double number = 0;
    if (!parseNumber(cell.utf8, &number)) {
        insert.setText(i, cell.utf8);
        return;
    }
    switch (kind) {
    case Kind::Text:
        // Numbers read into text columns as plain numbers: "1", not "1.0".
        insert.setText(i, plainNumber(number));
        return;
    case Kind::DateTime:
        insert.setText(i, storedDateOfSerial(number).toUtf8());
        return;
    case Kind::Integer:
        if (number == std::floor(number) && std::fabs(number) < 9e15) {
            insert.setInteger(i, qint64(number));
            return;
        }
        break;
    case Kind::Number:
        break;
    }
    insert.setNumber(i, number);
}

void importRowsFromSheet(Database &db, const QString &table, const QString &file, bool oldFormat)
{
    const QVector<TableColumn> columns = columnsOf(db, table);
    QVector<int> target; // file column -> table column, -1 when the table has none
    std::optional<RowWriter> insert;
    bool started = false;
    auto onRow = [&](int row, const QVector<SheetReader::Cell> &cells) {
        if (!started) {
            started = true;
            if (row != 0)
                throw DbError(QStringLiteral("第1行应为字段名"));
            QStringList names;
            for (const SheetReader::Cell &cell : cells) {
                int found = -1;
                const QString name = cell.text().trimmed();
                for (int c = 0; c < columns.size() && cell.kind != SheetReader::Cell::Kind::Empty; ++c) {
                    if (columns.at(c).name.compare(name, Qt::CaseInsensitive) == 0
                        && !names.contains(columns.at(c).sqlName)) {
                        found = c;
                        break;
                    }
                }
                target.append(found);
                if (found >= 0)
                    names << columns.at(found).sqlName;
            }
            if (names.isEmpty())
                return;
            insert.emplace(db,
                           QStringLiteral("insert into %1 (%2) values (%3)")
                               .arg(table, names.join(QLatin1Char(',')),
                                    QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                           int(names.size()));
            return;
        }
        if (!insert)
            return; // no column of the file belongs to the table
        bool any = false;
        int i = 0;
        static const SheetReader::Cell missing;
        for (int f = 0; f < target.size(); ++f) {
            if (target.at(f) < 0)
                continue;
            const SheetReader::Cell &cell = f < cells.size() ? cells.at(f) : missing;
            any = any || cell.kind != SheetReader::Cell::Kind::Empty;
            setValue(*insert, i++, columns.at(target.at(f)).kind, cell);
        }
        if (any)
            insert->run();
    };
    QString error;
    const bool read = oldFormat ? SheetReader::readXls(file, SheetName, onRow, &error)
                                : SheetReader::readXlsx(file, SheetName, onRow, &error);
    if (!read)
        throw DbError(error);
}

void importRowsFromDat(Database &db, const DatFile &dat, const QString &table, const QString &file)
{
    const QVector<TableColumn> columns = columnsOf(db, table);
    const Database &fileDb = dat.db();
    // The file holds one table: the one of that name, else its only one.
    QString source;
    QStringList found;
    for (const QSqlRecord &r : fileDb.rows(QStringLiteral("select name from xfer.sqlite_master where type='table'")))
        found << r.value(0).toString();
    for (const QString &name : found) {
        if (name.compare(table, Qt::CaseInsensitive) == 0)
            source = name;
    }
    if (source.isEmpty() && found.size() == 1)
        source = found.first();
    if (source.isEmpty())
        throw DbError(QStringLiteral("文件%1中没有表%2").arg(file, table));
    QStringList into;
    QStringList from;
    QSqlQuery q = fileDb.exec(QStringLiteral("PRAGMA xfer.table_info(%1)").arg(quoted(source)));
    while (q.next()) {
        const QString name = q.value(1).toString();
        for (const TableColumn &c : columns) {
            if (c.name.compare(name, Qt::CaseInsensitive) == 0 && !into.contains(c.sqlName)) {
                into << c.sqlName;
                from << quoted(name);
                break;
            }
        }
    }
    q.finish();
    if (into.isEmpty())
        return;
    if (db.isServer()) {
        copyRows(fileDb, QStringLiteral("select %1 from xfer.%2 order by rowid").arg(from.join(QLatin1Char(',')), quoted(source)),
                 db, QStringLiteral("insert into %1 (%2) values ").arg(table, into.join(QLatin1Char(','))), int(into.size()));
        return;
    }
    db.exec(QStringLiteral("insert into main.%1 (%2) select %3 from xfer.%4")
                .arg(table, into.join(QLatin1Char(',')), from.join(QLatin1Char(',')), quoted(source)));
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
    if (format == Format::Dat) {
        const QString file = existing(base + QStringLiteral(".dat"));
        if (file.isEmpty())
            return false;
        const DatFile dat(db, file);
        Transaction transaction(db);
        GoodsIndexPause index(db, table);
        if (mode == Mode::Replace)
            db.execute(QStringLiteral("delete from %1").arg(table));
        importRowsFromDat(db, dat, table, file);
        index.resume();
        transaction.commit();
        return true;
    }
    QString file = existing(base + QStringLiteral(".xlsx"));
    const bool oldFormat = file.isEmpty();
    if (oldFormat)
        file = existing(base + QStringLiteral(".xls"));
    if (file.isEmpty())
        return false;
    Transaction transaction(db);
    GoodsIndexPause index(db, table);
    if (mode == Mode::Replace)
        db.execute(QStringLiteral("delete from %1").arg(table));
    importRowsFromSheet(db, table, file, oldFormat);
    index.resume();
    transaction.commit();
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
    try {
        const QStringList tables = listedTables(db);
        for (int i = 0; i < tables.size(); ++i) {
            if (progress)
                progress(i + 1);
            importTable(db, tables.at(i), folder, format, mode);
        }
    } catch (const DbError &e) {
        if (error)
            *error = e.text();
        return false;
    }
    return true;
}

} // namespace TableTransfer
