/*
 * Tests ServerCopy and the server set-up tool against a PostgreSQL test cluster; initTestCase
 * skips everything without one. makeShopFile builds a SQLite shop file from the seed, with three
 * rows in every schema table, a table and column of the shop's own, and awkward values.
 * ScratchUser and ScratchServerDatabase make a role and an empty database under random names
 * through an admin connection and drop them in their destructors. After a copy, compareWithFile
 * checks every table row by row, reading server values as text and numbers through plainDecimal so
 * that equal decimals compare equal. Other tests check how settings open the copy, refused values,
 * non-empty targets, connection options, and that the source file stays byte for byte the same.
 */
#include "core/database.h"
#include "core/datamodule.h"
#include "core/inifile.h"
#include "core/schema.h"
#include "core/schemaupgrade.h"
#include "core/servercopy.h"
#include "core/settings.h"
#include "tests/support/testenv.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

// Counter behind connectionName; atomic so names stay distinct even if two threads ask at once.
QAtomicInt connections;

QString connectionName(const char *role)
{
    // Each call adds the next counter value, e.g. "file0" then "server1", so no two Database
    // objects in the process are given the same name.
    return QStringLiteral("%1%2").arg(QLatin1String(role)).arg(connections.fetchAndAddRelaxed(1));
}

QString scratchName(const char *prefix)
{
    // Prefix, process id and a random 64-bit value in base 36, so that test runs sharing one
    // cluster do not collide on role or database names.
    return QStringLiteral("%1%2_%3")
        .arg(QLatin1String(prefix))
        .arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::global()->generate64(), 0, 36);
}

void administer(const QString &statement)
{
    // A fresh connection to the cluster's postgres database for each statement; a failure to
    // connect ends the whole test program through qFatal.
    Database admin(connectionName("admin"));
    QString error;
    if (!admin.openServer(TestHome::testServer(QStringLiteral("postgres")), &error))
        qFatal("test server: %s", qPrintable(error));
    admin.execute(statement);
}

// A login without any special right, as a shop's administrator makes one for the programs.
class ScratchUser
{
public:
    // The role can log in but cannot create databases or roles, so the tool's steps run with only
    // what ownership of its database gives.
    ScratchUser()
        : m_name(scratchName("owner"))
    {
        administer(QStringLiteral("create role %1 login nosuperuser nocreatedb nocreaterole").arg(m_name));
    }
    // "if exists" keeps teardown quiet when the role is already gone.
    ~ScratchUser() { administer(QStringLiteral("drop role if exists %1").arg(m_name)); }
    QString name() const { return m_name; }

private:
    QString m_name;
};

// An empty database of its own on the test cluster, dropped with it; owned by `owner` when given.
class ScratchServerDatabase
{
public:
    // With an owner, the database belongs to that role and address() logs in as it; without one,
    // the test server's default user is used.
    explicit ScratchServerDatabase(const ScratchUser *owner = nullptr)
        : m_name(scratchName("copy"))
        , m_owner(owner ? owner->name() : QString())
    {
        administer(owner ? QStringLiteral("create database %1 owner %2").arg(m_name, m_owner)
                         : QStringLiteral("create database %1").arg(m_name));
    }
    // "with (force)" ends sessions still connected to the database, so a test that left a
    // connection open does not block the drop.
    ~ScratchServerDatabase() { administer(QStringLiteral("drop database if exists %1 with (force)").arg(m_name)); }

    ServerAddress address() const
    {
        ServerAddress a = TestHome::testServer(m_name);
        if (!m_owner.isEmpty())
            a.user = m_owner;
        return a;
    }
    // Opens db on this database as address() gives it; the error text comes back through error
    // when given.
    bool open(Database &db, QString *error = nullptr) const { return db.openServer(address(), error); }

private:
    QString m_name;
    QString m_owner;
};

// The tables in the server database's own schema.
QStringList serverTables(const Database &db)
{
    // Names come back as the server stores them, which is lower case for the tables created here,
    // hence the lower-cased expectations in roundTripKeepsEveryValue.
    QStringList out;
    for (const QSqlRecord &r : db.rows(QStringLiteral("select table_name from information_schema.tables "
                                                      "where table_schema = current_schema() order by table_name")))
        out << r.value(0).toString();
    return out;
}

// What the rows hold, value by value; the values of each column take turns.
const QVariantList Texts{QStringLiteral("它说\"好\"的'货'"), QStringLiteral("C:\\货架\\第1层\\"), QStringLiteral("100%_折扣"),
                         QString(""), QVariant(), QStringLiteral(" 前后空格 "), QStringLiteral("MiXeD 大小写")};
// Holds an empty string beside NULL so an empty amount can be checked apart from a missing one,
// and a value with many digits so exact decimals can be checked.
const QVariantList Numbers{0.123456, -2.675, 1234567.891234, QString(""), 0.0, QVariant(), -0.000001, 8999999999.5};
// 9007199254740993 is 2^53 + 1, which a double cannot hold, so a copy that passed integers through
// floating point would change it.
const QVariantList Integers{qint64(0), qint64(-7), qint64(9007199254740993LL), QVariant()};
const QVariantList Flags{1, 0, QVariant()};
const QVariantList Dates{QStringLiteral("2024-02-29 13:45:07"), QStringLiteral("1999-12-31 00:00:00"), QString(""), QVariant()};
// Codes under a unique key, inserted out of their byte order.
const QStringList Codes{QStringLiteral("Zq-01"), QStringLiteral("ab_02"), QStringLiteral("AB%03'x")};

// Picks the value for one cell: unique-key columns take Codes[row], and others walk their type's
// list starting at row * 3 + column index. Example: a Text column at index 2 in row 1 gives n = 5
// and Texts[5], " 前后空格 ". For a not-null column a NULL is skipped by moving on through the list,
// which stops because every list holds a non-null value.
QVariant valueFor(const Schema::Table &table, const Schema::Column &column, int row, int index)
{
    if (table.uniqueKey.contains(column.name))
        return Codes.at(row);
    const QVariantList *list = nullptr;
    switch (column.type) {
    case Schema::Type::Text:
        list = &Texts;
        break;
    case Schema::Type::Number:
        list = &Numbers;
        break;
    case Schema::Type::Integer:
        list = &Integers;
        break;
    case Schema::Type::Flag:
        list = &Flags;
        break;
    case Schema::Type::DateTime:
        list = &Dates;
        break;
    }
    int n = row * 3 + index;
    QVariant v = list->at(n % list->size());
    // Flags has three entries, so row 1, index 0 gives n = 3 and Flags[0]; were that NULL in a
    // not-null column, the loop would take the next one.
    while (column.notNull && v.isNull())
        v = list->at(++n % list->size());
    return v;
}

// The shipped file with three more rows in every table of ours, a table of the shop's own and a
// column of its own in the goods.
QString makeShopFile(const QString &folder)
{
    // The file is always named shop.mdb inside the given folder, which callers own and delete.
    const QString path = QDir(folder).filePath(QStringLiteral("shop.mdb"));
    if (!QFile::copy(TestHome::seedDatabase(), path))
        qFatal("cannot copy the seed database");
    // Owner read and write are set on the copy whatever the seed's permissions are, so the inserts
    // below can be written.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    Database file(connectionName("shop"));
    QString error;
    if (!file.open(path, &error))
        qFatal("%s", qPrintable(error));
    // All inserts and the additions below happen in one transaction, committed only at the end.
    Transaction tx(file);
    for (const Schema::Table &t : Schema::tables()) {
        QStringList names;
        for (const Schema::Column &c : t.columns)
            names << c.name;
        // One row per entry of Codes, so each table gets three rows and a unique key gets three
        // distinct codes.
        for (int row = 0; row < Codes.size(); ++row) {
            QVariantList values;
            for (int i = 0; i < t.columns.size(); ++i)
                values << valueFor(t, t.columns.at(i), row, i);
            file.execute(QStringLiteral("insert into %1 (%2) values (%3)")
                             .arg(t.name, names.join(QLatin1Char(',')),
                                  QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                         values);
        }
    }
    // QT has no declared type, so it can hold the text "x" and the number 2.5; on the server this
    // column is expected to be citext.
    file.execute(QStringLiteral("create table ZDY_JL (MC text, JE numeric, SL integer, QT)"));
    file.execute(QStringLiteral("insert into ZDY_JL values (?, ?, ?, ?)"), {QStringLiteral("自定义'一'"), 12.345678, 3, QStringLiteral("x")});
    file.execute(QStringLiteral("insert into ZDY_JL values (?, ?, ?, ?)"), {QVariant(), QVariant(), QVariant(), 2.5});
    // The added column sits after the schema's own columns, so compareWithFile checks its values
    // but not its type.
    file.execute(QStringLiteral("alter table BM_SP add column ZDY_BZ text"));
    // Only the row with the second code gets a value; the other rows keep NULL there.
    file.execute(QStringLiteral("update BM_SP set ZDY_BZ = ? where BM = ?"), {QStringLiteral("店里自己的"), Codes.at(1)});
    tx.commit();
    return path;
}

// A number's decimal text without exponent, sign of zero, or zeros that say nothing, so that
// "1e-06", "0.000001" and "0.0000010" read the same.
QString plainDecimal(const QString &text)
{
    // Groups: sign, whole digits, fraction digits and exponent; a text of another shape comes back
    // marked as not a number, so the comparison fails and shows it.
    static const QRegularExpression shape(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?(?:[eE]([+-]?\\d+))?$"));
    const QRegularExpressionMatch m = shape.match(text.trimmed());
    if (!m.hasMatch())
        return QStringLiteral("(not a number: %1)").arg(text);
    QString digits = m.captured(2) + m.captured(3);
    // The decimal point sits after the whole digits, moved by the exponent. For "1e-06": digits
    // "1" and point 1 - 6 = -5, so five zeros are put in front, giving "000001" with point 0,
    // which ends as "0.000001".
    qsizetype point = m.captured(2).size() + m.captured(4).toInt();
    if (point < 0) {
        digits.prepend(QString(-point, QLatin1Char('0')));
        point = 0;
    }
    if (point > digits.size())
        digits.append(QString(point - digits.size(), QLatin1Char('0')));
    QString whole = digits.left(point);
    QString fraction = digits.mid(point);
    while (whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    QString out = fraction.isEmpty() ? whole : whole + QLatin1Char('.') + fraction;
    // A minus sign is kept only on a non-zero result, so "-0.0" and "0" both give "0".
    if (m.captured(1) == QLatin1String("-") && out != QLatin1String("0"))
        out.prepend(QLatin1Char('-'));
    return out;
}

// The text a value of the file must have on the server; nullopt for NULL.
std::optional<QString> expectedText(const QVariant &value, bool numericColumn)
{
    if (value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Double:
        // The shortest text that reads back as the same double, e.g. "-2.675" and not a longer
        // binary expansion, which plainDecimal then writes out without exponent.
        return plainDecimal(QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest));
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QString::number(value.toLongLong());
    default:
        // The programs read an empty amount as they read NULL; the server has NULL there.
        if (numericColumn && value.toString().isEmpty())
            return std::nullopt;
        return value.toString();
    }
}

struct ServerColumn
{
    QString name;
    // Compared with serverTypeOf for the schema's own columns and with literal names for the
    // shop's own table.
    QString type; // the server's type name: citext, numeric, int8
};

QVector<ServerColumn> serverColumns(const Database &db, const QString &table)
{
    QVector<ServerColumn> out;
    // lower(?) because the server stores the table names in lower case while the file's names are
    // in upper case.
    for (const QSqlRecord &r : db.rows(QStringLiteral("select column_name, udt_name from information_schema.columns "
                                                      "where table_schema = current_schema() and table_name = lower(?) "
                                                      "order by ordinal_position"),
                                       {table})) {
        // Surrogate key columns are left out, since the file has no such column and
        // compareWithFile pairs columns by position.
        if (!Database::isSurrogateKey(r.value(0).toString()))
            out.append({r.value(0).toString(), r.value(1).toString()});
    }
    return out;
}

QString serverTypeOf(Schema::Type type)
{
    // Number maps to numeric and Integer and Flag to int8; every other type, Text and DateTime
    // among them, is expected as citext.
    switch (type) {
    case Schema::Type::Number:
        return QStringLiteral("numeric");
    case Schema::Type::Integer:
    case Schema::Type::Flag:
        return QStringLiteral("int8");
    default:
        return QStringLiteral("citext");
    }
}

// Every table of the file holds on the server the same rows in the same order, every value the
// same text (numbers as exact decimals), every column of the type its values need.
void compareWithFile(const Database &file, const Database &server, const QStringList &tables)
{
    for (const QString &table : tables) {
        const QStringList columns = file.columns(table);
        const QVector<ServerColumn> onServer = serverColumns(server, table);
        // Columns are paired by position, so the server must list the file's columns in the same
        // order; names are compared without regard to case.
        QCOMPARE(onServer.size(), columns.size());
        QStringList fileList;
        QStringList serverList;
        for (int i = 0; i < columns.size(); ++i) {
            QCOMPARE(onServer.at(i).name.toUpper(), columns.at(i).toUpper());
            // Only tables and columns the schema knows get their server type checked; ZDY_JL is
            // left out and so is a column added after the schema's own.
            if (const Schema::Table *known = Schema::table(table); known && i < known->columns.size())
                QCOMPARE(onServer.at(i).type, serverTypeOf(known->columns.at(i).type));
            fileList << QLatin1Char('"') + columns.at(i) + QLatin1Char('"');
            // Cast to text on the server, so every value comes back as the text the database
            // writes, numbers included, and not as a driver's double.
            serverList << columns.at(i) + QStringLiteral("::text");
        }
        // Each side is ordered by its own insertionOrder, so row n of the file is matched with row
        // n of the server.
        const QVector<QSqlRecord> fileRows = file.rows(
            QStringLiteral("select %1 from %2 order by %3").arg(fileList.join(QLatin1Char(',')), table, file.insertionOrder()));
        const QVector<QSqlRecord> serverRows = server.rows(
            QStringLiteral("select %1 from %2 order by %3").arg(serverList.join(QLatin1Char(',')), table, server.insertionOrder()));
        // An empty table would pass every check below without testing anything, so the file side
        // must have rows.
        QVERIFY2(!fileRows.isEmpty(), qPrintable(table));
        QCOMPARE(serverRows.size(), fileRows.size());
        for (int row = 0; row < fileRows.size(); ++row) {
            for (int i = 0; i < columns.size(); ++i) {
                // Any column that is not citext is treated as numeric, so both sides go through
                // plainDecimal and "0.0000010" matches "1e-06".
                const bool numeric = onServer.at(i).type != QLatin1String("citext");
                const std::optional<QString> expected = expectedText(fileRows.at(row).value(i), numeric);
                const QVariant actual = serverRows.at(row).value(i);
                const QString where = QStringLiteral("%1 row %2 column %3").arg(table).arg(row + 1).arg(columns.at(i));
                // NULL must line up on both sides: a value on one side and NULL on the other fails
                // with table, row and column named.
                QVERIFY2(actual.isNull() == !expected.has_value(), qPrintable(where));
                if (expected)
                    QCOMPARE(numeric ? plainDecimal(actual.toString()) : actual.toString(), *expected);
            }
        }
    }
}

QStringList fileTables()
{
    QStringList out;
    for (const Schema::Table &t : Schema::tables())
        out << t.name;
    // The schema's tables in schema order plus the shop's own table; the server's extra
    // schema_version table is not in this list.
    return out << QStringLiteral("ZDY_JL");
}

// Runs the set-up tool as a shop does, from a program folder; its exit code, or -1.
int runTool(const QString &programFolder, const QStringList &arguments, QString *out, QString *err)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // TALVORO_HOME points the tool at the given folder as its program folder, which is where it
    // looks for Default.ini.
    environment.insert(QStringLiteral("TALVORO_HOME"), programFolder);
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(TALVORO_SERVER_PROGRAM), arguments);
    // Two minutes at most. On a timeout the function returns before reading output, so out and err
    // keep what they held before.
    if (!tool.waitForFinished(120000))
        return -1;
    *out = QString::fromUtf8(tool.readAllStandardOutput());
    *err = QString::fromUtf8(tool.readAllStandardError());
    // A crash also gives -1, so a test expecting 0 or 1 cannot mistake a crash for either.
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

QStringList addressArguments(const ServerAddress &a)
{
    // One --server argument holding a space-separated key=value connection string, e.g. "host=…
    // port=5432 dbname=… user=…".
    return {QStringLiteral("--server"), QStringLiteral("host=%1 port=%2 dbname=%3 user=%4").arg(a.host).arg(a.port).arg(a.dbname, a.user)};
}

} // namespace

class TestServerCopy : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Every test here needs a server, so the whole case is skipped at once without one.
        if (!TestHome::onServer())
            QSKIP("needs the test cluster (TALVORO_TEST_SERVER); ctest runs this as tst_servercopy_pg");
    }

    void roundTripKeepsEveryValue()
    {
        QTemporaryDir folder;
        const QString path = makeShopFile(folder.path());
        ScratchServerDatabase scratch;
        Database file(connectionName("file"));
        Database server(connectionName("server"));
        QVERIFY(file.open(path));
        QVERIFY(scratch.open(server));
        QStringList progress;
        QString error;
        // The progress callback records each table name and ignores calls with an empty name; both
        // counts are left unused.
        QVERIFY2(ServerCopy::copy(file, server, &error,
                                  [&](const QString &table, int, int) {
                                      if (!table.isEmpty())
                                          progress << table;
                                  }),
                 qPrintable(error));

        QStringList expectedTables = fileTables() << QStringLiteral("schema_version");
        for (QString &t : expectedTables)
            t = t.toLower();
        // The server lists its tables sorted by name in lower case, so the expected names are
        // lowered and sorted the same way.
        expectedTables.sort();
        // The file's goods lookup index is no table of the shop's: the server has none.
        QCOMPARE(serverTables(server), expectedTables);
        // One reported table per file table, checked as a count.
        QCOMPARE(progress.size(), fileTables().size());
        compareWithFile(file, server, fileTables());
        // QCOMPARE inside compareWithFile returns only from that helper, so a failure there is
        // checked for here before going on.
        if (QTest::currentTestFailed())
            return;
        // A table of the shop's own keeps what its declared types hold.
        QStringList types;
        for (const ServerColumn &c : serverColumns(server, QStringLiteral("ZDY_JL")))
            types << c.type;
        // Declared text, numeric and integer columns keep their types, and the untyped QT, holding
        // both text and a number, becomes citext.
        QCOMPARE(types, (QStringList{"citext", "numeric", "int8", "citext"}));
        QCOMPARE(server.schemaVersion(), SchemaUpgrade::latestVersion());
        // Codes stay unique without regard to case, and the rows go on after the copied ones.
        QVERIFY_THROWS_EXCEPTION(DbError, server.execute(QStringLiteral("insert into BM_SP (BM) values (?)"), {Codes.at(1).toUpper()}));
        server.execute(QStringLiteral("insert into BM_SP (BM) values ('new')"));
        // Taking the last row by insertionOrder shows that new rows are numbered after the copied
        // ones.
        QCOMPARE(server.scalar(QStringLiteral("select BM from BM_SP order by %1 desc").arg(server.insertionOrder())).toString(),
                 QStringLiteral("new"));
    }

    // A desktop whose settings name the copy opens it, and the file of [dbdz] is not read.
    void copyOpensInThePrograms()
    {
        QTemporaryDir folder;
        const QString path = makeShopFile(folder.path());
        ScratchServerDatabase scratch;
        {
            Database file(connectionName("file"));
            Database server(connectionName("server"));
            QVERIFY(file.open(path));
            QVERIFY(scratch.open(server));
            QString error;
            QVERIFY2(ServerCopy::copy(file, server, &error), qPrintable(error));
        }
        TestHome home;
        const ServerAddress a = scratch.address();
        Settings::setValue(Settings::ServerHost, a.host);
        Settings::setValue(Settings::ServerPort, QString::number(a.port));
        Settings::setValue(Settings::ServerDatabase, a.dbname);
        Settings::setValue(Settings::ServerUser, a.user);
        // UseDatabasePath is on and points at a file that does not exist, so opening succeeds only
        // by taking the server settings.
        Settings::setValue(Settings::UseDatabasePath, QStringLiteral("T"));
        Settings::setValue(Settings::DatabasePath, home.file(QStringLiteral("missing.mdb")));
        TDM_CS dm;
        QString error;
        QVERIFY2(dm.openMainDatabase(&error), qPrintable(error));
        QVERIFY(dm.db().isServer());
        QCOMPARE(dm.db().location(), a.describe());
        QCOMPARE(dm.db().schemaVersion(), SchemaUpgrade::latestVersion());
        // citext matching lets the upper-cased first code find its row; MC holds what valueFor
        // gave it for row 0.
        QCOMPARE(dm.db().scalar(QStringLiteral("select MC from BM_SP where BM = ?"), {Codes.at(0).toUpper()}).toString(),
                 Texts.at(1).toString());
        // The named file was neither opened nor made along the way.
        QVERIFY(!QFile::exists(home.file(QStringLiteral("missing.mdb"))));
    }

    // Settings naming a database nobody has set up yet: the programs say what to run and
    // write nothing there.
    void emptyServerDatabaseIsNotOpened()
    {
        ScratchServerDatabase scratch;
        TestHome home;
        const ServerAddress a = scratch.address();
        // Only the database name is set, presumably leaving the rest of the address to the test
        // home's defaults.
        Settings::setValue(Settings::ServerDatabase, a.dbname);
        TDM_CS dm;
        QString error;
        QVERIFY(!dm.openMainDatabase(&error));
        // The error is the text TDM_CS builds for an address whose database has no tables yet.
        QCOMPARE(error, TDM_CS::emptyServerText(a));
        QVERIFY(!dm.db().isOpen());
        Database server(connectionName("server"));
        QVERIFY(scratch.open(server));
        // A new connection shows that the failed open left the database without tables.
        QCOMPARE(serverTables(server), QStringList());
    }

    void refusedValueStopsTheCopy_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("reason");
        // Each row puts one bad value into the second row of a table; the reason is the ending the
        // error text is expected to give for it.
        QTest::newRow("text in a number column") << "BM_SP" << "JJ" << QVariant(QStringLiteral("12,5")) << "不是数字";
        QTest::newRow("date that is not a date") << "XSD_ZB" << "RQ" << QVariant(QStringLiteral("2024-02-30 00:00:00")) << "不是日期";
        QTest::newRow("text in a date column") << "KC_KCDTB" << "YXQZ" << QVariant(QStringLiteral("明年")) << "不是日期";
        QTest::newRow("fraction in an integer column") << "GG_XZ" << "DJSL" << QVariant(2.5) << "不是整数";
        QTest::newRow("text in a flag column") << "BM_SP" << "TDZ" << QVariant(QStringLiteral("T")) << "不是整数";
        QTest::newRow("code repeated in other letter case")
            << "BM_SP" << "BM" << QVariant(Codes.at(0).toUpper()) << "与前面的行重复（不区分大小写）";
        QTest::newRow("number repeated in other letter case")
            << "XSD_ZB" << "ID" << QVariant(Codes.at(0).toLower()) << "与前面的行重复（不区分大小写）";
    }
    void refusedValueStopsTheCopy()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        const QString path = makeShopFile(folder.path());
        {
            Database file(connectionName("file"));
            QVERIFY(file.open(path));
            // An older file kept its codes without a unique key.
            file.execute(QStringLiteral("drop index if exists ux_%1").arg(table));
            // The row at offset 1 in rowid order is the second row, which is why the error is
            // expected to name row 2.
            file.execute(QStringLiteral("update %1 set %2 = ? where rowid = (select rowid from %1 order by rowid limit 1 offset 1)")
                             .arg(table, column),
                         {value});
        }
        ScratchServerDatabase scratch;
        Database file(connectionName("file"));
        Database server(connectionName("server"));
        QVERIFY(file.open(path));
        QVERIFY(scratch.open(server));
        QString error;
        // The copy must fail before anything stays on the server: no tables are left and the
        // schema version reads 0 below.
        QVERIFY(!ServerCopy::copy(file, server, &error));
        const QString head = QStringLiteral("复制到数据库服务器失败，服务器上的数据没有任何改变：");
        // The full message is the fixed head followed by table, row, column, the value as text and
        // the reason.
        QCOMPARE(error, head + QStringLiteral("表 %1 第 2 行 %2 列的值“%3”%4，服务器不接受。").arg(table, column, value.toString(), reason));
        QCOMPARE(serverTables(server), QStringList());
        QCOMPARE(server.schemaVersion(), 0);
    }

    // A database that holds tables, ours or another program's, is refused and left as it was.
    void nonEmptyTargetIsLeftAlone_data()
    {
        QTest::addColumn<bool>("ours");
        QTest::newRow("a shop copied before") << true;
        QTest::newRow("a table of another program") << false;
    }
    void nonEmptyTargetIsLeftAlone()
    {
        QFETCH(bool, ours);
        QTemporaryDir folder;
        const QString path = makeShopFile(folder.path());
        ScratchServerDatabase scratch;
        Database file(connectionName("file"));
        Database server(connectionName("server"));
        QVERIFY(file.open(path));
        QVERIFY(scratch.open(server));
        QString error;
        if (ours) {
            // After the first copy the file is changed, so a second copy that wrote anything would
            // alter what string_agg returns.
            QVERIFY2(ServerCopy::copy(file, server, &error), qPrintable(error));
            file.execute(QStringLiteral("update BM_SP set MC = 'changed'"));
        } else {
            server.execute(QStringLiteral("create table notes (line text)"));
            server.execute(QStringLiteral("insert into notes values ('kept')"));
        }
        const QStringList tables = serverTables(server);
        // Takes the table list and one aggregate of the values before the refused copy, to compare
        // with afterwards.
        const QString before = server.scalar(ours ? QStringLiteral("select string_agg(MC, ',' order by rid) from BM_SP")
                                                  : QStringLiteral("select string_agg(line, ',') from notes"))
                                   .toString();
        QVERIFY(!ServerCopy::copy(file, server, &error));
        // The error names the database by its described address and says a copy can only go into
        // an empty database.
        QCOMPARE(error, QStringLiteral("%1 上已有数据表，只能复制到空的数据库中。").arg(scratch.address().describe()));
        QCOMPARE(serverTables(server), tables);
        QCOMPARE(server.scalar(ours ? QStringLiteral("select string_agg(MC, ',' order by rid) from BM_SP")
                                    : QStringLiteral("select string_agg(line, ',') from notes"))
                     .toString(),
                 before);
    }

    // The set-up tool as a shop runs it, as the owner of empty databases who has no other right:
    // "create" through the program folder's settings, "copy" of a file through an address, and
    // a second copy into the same database refused.
    // The tool and both programs pass libpq's connection options on and refuse a key they do
    // not know instead of connecting without it; a password on the command line is warned
    // about. requirepeer shows an option reaching libpq over the cluster's socket.
    void connectionOptionsReachTheServerOrAreRefused()
    {
        QTemporaryDir folder;
        ScratchServerDatabase target;
        const ServerAddress a = target.address();
        // Values can be quoted, as with host here, which the tool's parser has to accept.
        const QString base = QStringLiteral("host='%1' port=%2 dbname=%3 user=%4").arg(a.host).arg(a.port).arg(a.dbname, a.user);
        QString out;
        QString err;
        // "sslmod" is a misspelt key: the tool stops with exit 1 and names it instead of
        // connecting without it, and the password on the command line draws a warning mentioning
        // PGPASSWORD.
        QCOMPARE(runTool(folder.path(), {QStringLiteral("--server"), base + QStringLiteral(" sslmod=require password=secret"),
                                         QStringLiteral("create")},
                         &out, &err),
                 1);
        QVERIFY2(err.contains(QStringLiteral("不认识的连接参数“sslmod”")), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("PGPASSWORD")), qPrintable(err));
        // Nothing goes to standard output when the tool is refused.
        QVERIFY2(out.isEmpty(), qPrintable(out));
        // requirepeer, with spaces round "=" and a quoted value holding spaces, checks the server
        // process's user on the socket; a name that cannot match makes the connection fail, and
        // its error names that user, which shows the option reached libpq.
        QCOMPARE(runTool(folder.path(), {QStringLiteral("--server"), base + QStringLiteral(" requirepeer = 'talvoro no such user'"),
                                         QStringLiteral("create")},
                         &out, &err),
                 1);
        QVERIFY2(err.contains(QStringLiteral("talvoro no such user")), qPrintable(err));

        const QString ini = QDir(folder.path()).filePath(QStringLiteral("Default.ini"));
        IniFile settings(ini);
        settings.setValue(QStringLiteral("pg"), QStringLiteral("host"), a.host);
        settings.setValue(QStringLiteral("pg"), QStringLiteral("port"), QString::number(a.port));
        settings.setValue(QStringLiteral("pg"), QStringLiteral("dbname"), a.dbname);
        settings.setValue(QStringLiteral("pg"), QStringLiteral("user"), a.user);
        // The same options are read from the [pg] section of the folder's Default.ini through
        // TDM_CS::serverIn.
        settings.setValue(QStringLiteral("pg"), QStringLiteral("requirepeer"), QStringLiteral("talvoro no such user"));
        QVERIFY(settings.save());
        Database db(connectionName("options"));
        QString error;
        QVERIFY(!db.openServer(TDM_CS::serverIn(ini), &error));
        QVERIFY2(error.contains(QStringLiteral("talvoro no such user")), qPrintable(error));
        // An empty value is written so requirepeer no longer stops the connection, presumably
        // because an empty option is not passed on.
        settings.setValue(QStringLiteral("pg"), QStringLiteral("requirepeer"), QString());
        // Keys are matched by their exact case, so "SSLMod" is refused as unknown just as the
        // misspelling was.
        settings.setValue(QStringLiteral("pg"), QStringLiteral("SSLMod"), QStringLiteral("require"));
        QVERIFY(settings.save());
        QVERIFY(!db.openServer(TDM_CS::serverIn(ini), &error));
        QVERIFY2(error.contains(QStringLiteral("不认识的连接参数“SSLMod”")), qPrintable(error));
        // A known option with its value as written, and nothing was made on the server.
        settings.remove(QStringLiteral("pg"), QStringLiteral("SSLMod"));
        settings.setValue(QStringLiteral("pg"), QStringLiteral("target_session_attrs"), QStringLiteral("any"));
        QVERIFY(settings.save());
        // target_session_attrs=any is a key libpq knows, so the connection opens, and opening it
        // made no tables.
        QVERIFY2(db.openServer(TDM_CS::serverIn(ini), &error), qPrintable(error));
        QCOMPARE(serverTables(db), QStringList());
    }

    void setUpTool()
    {
        QTemporaryDir folder;
        const QString path = makeShopFile(folder.path());
        // Declared before the databases so it is destroyed after them: the role cannot be dropped
        // while it still owns a database.
        ScratchUser owner;
        ScratchServerDatabase created(&owner);
        ScratchServerDatabase copied(&owner);
        const ServerAddress a = created.address();
        const QString ini = QDir(folder.path()).filePath(QStringLiteral("Default.ini"));
        IniFile settings(ini);
        settings.setValue(QStringLiteral("pg"), QStringLiteral("host"), a.host);
        settings.setValue(QStringLiteral("pg"), QStringLiteral("port"), QString::number(a.port));
        settings.setValue(QStringLiteral("pg"), QStringLiteral("dbname"), a.dbname);
        settings.setValue(QStringLiteral("pg"), QStringLiteral("user"), a.user);
        // The tool's "create" step takes its address from these settings, with no --server
        // argument.
        QVERIFY(settings.save());

        auto run = [&](const QStringList &arguments, QString *out, QString *err) {
            return runTool(folder.path(), arguments, out, err);
        };
        QString out;
        QString err;
        QCOMPARE(run({QStringLiteral("create")}, &out, &err), 0);
        QCOMPARE(err, QString());
        // It makes the tables; nothing of a shop is copied.
        QVERIFY2(out.contains(QStringLiteral("正在创建 BM_YG")), qPrintable(out));
        QVERIFY2(!out.contains(QStringLiteral("正在复制")), qPrintable(out));
        QVERIFY2(out.endsWith(QStringLiteral("完成：%1 已可使用。\n").arg(a.describe())), qPrintable(out));
        {
            Database db(connectionName("created"));
            QVERIFY(created.open(db));
            QCOMPARE(db.schemaVersion(), SchemaUpgrade::latestVersion());
            // The create step fills in BM_YG's starting row, while BM_SP stays empty.
            QCOMPARE(db.scalar(QStringLiteral("select MM from BM_YG where DLMC = 'SA'")).toString(), QStringLiteral("735"));
            QCOMPARE(db.scalar(QStringLiteral("select count(*) from BM_SP")).toInt(), 0);
        }

        // The shop's file, one schema step behind, is open in a program that has a row in its
        // journal only; the copy has the row, is up to date, and the file stays as it was.
        const ServerAddress b = copied.address();
        const QStringList address = addressArguments(b);
        Database program(connectionName("program"));
        QVERIFY(program.open(path));
        // The file is left one schema version behind, to show that the tool upgrades the copy and
        // not the file.
        program.setSchemaVersion(SchemaUpgrade::latestVersion() - 1);
        // With automatic checkpoints off, the row inserted next stays in the write-ahead log while
        // this connection is open, so the tool must read through the log to see it.
        program.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0")).finish();
        program.execute(QStringLiteral("insert into BM_SP (BM, MC) values ('journal', '只在日志中')"));
        QCOMPARE(run(address + QStringList{QStringLiteral("copy"), path}, &out, &err), 0);
        QVERIFY2(out.endsWith(QStringLiteral("完成：%1 已可使用。\n").arg(b.describe())), qPrintable(out));
        // The file's version is still one behind, so the tool did not upgrade or write the file it
        // copied.
        QCOMPARE(program.schemaVersion(), SchemaUpgrade::latestVersion() - 1);
        {
            Database db(connectionName("copied"));
            QVERIFY(copied.open(db));
            QCOMPARE(db.schemaVersion(), SchemaUpgrade::latestVersion());
            compareWithFile(program, db, {QStringLiteral("BM_SP"), QStringLiteral("ZDY_JL")});
            // Looked up in upper case through citext, the row that sat only in the log reached the
            // server.
            QCOMPARE(db.scalar(QStringLiteral("select MC from BM_SP where BM = 'JOURNAL'")).toString(), QStringLiteral("只在日志中"));
        }

        QCOMPARE(run(address + QStringList{QStringLiteral("copy"), path}, &out, &err), 1);
        // The tool writes the refusal to standard error, prefixed with its own name.
        QCOMPARE(err, QStringLiteral("talvoro_server: %1 上已有数据表，只能复制到空的数据库中。\n").arg(b.describe()));
    }

    // The shop's file, closed and in SQLite's rollback-journal mode as a file fresh from another
    // machine is, is read and nothing else: the same bytes and time afterwards, no journal files
    // beside it, whether the copy is done or refused.
    void copyLeavesTheFileAsItWas_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("copied") << false;
        QTest::newRow("refused onto a database with tables") << true;
    }
    void copyLeavesTheFileAsItWas()
    {
        QFETCH(bool, refused);
        QTemporaryDir folder;
        const QString path = makeShopFile(folder.path());
        {
            // A connection of its own name straight to SQLite switches the file to
            // rollback-journal mode, as a file from another machine would be.
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rollbackmode"));
            raw.setDatabaseName(path);
            QVERIFY(raw.open());
            QSqlQuery pragma(raw);
            QVERIFY(pragma.exec(QStringLiteral("PRAGMA journal_mode=DELETE")));
            pragma.finish();
            raw.close();
        }
        // The connection is removed only after the block has ended, so no QSqlDatabase object
        // still uses it.
        QSqlDatabase::removeDatabase(QStringLiteral("rollbackmode"));
        // The folder's file list before the copy; any journal, WAL or shm file left by the copy
        // would show up afterwards.
        const QStringList beside = QDir(folder.path()).entryList(QDir::Files, QDir::Name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        // Bytes 18 and 19 of a SQLite header are the write and read format versions: 1 for
        // rollback-journal mode, 2 for WAL.
        QCOMPARE(before.mid(18, 2), QByteArray("\x01\x01", 2)); // not WAL
        // An older time, so that any write would show.
        const QDateTime stamp = QDateTime::currentDateTime().addDays(-3);
        // The file must be open for setFileTime to change it.
        QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(stamp, QFileDevice::FileModificationTime));
        file.close();

        ScratchServerDatabase scratch;
        if (refused) {
            Database server(connectionName("server"));
            QVERIFY(scratch.open(server));
            // One table is enough to make the target non-empty and have the tool refuse.
            server.execute(QStringLiteral("create table notes (line text)"));
        }
        QString out;
        QString err;
        // The tool exits 1 when it refuses and 0 when it copies; either way the checks below must
        // hold.
        QCOMPARE(runTool(folder.path(), addressArguments(scratch.address()) + QStringList{QStringLiteral("copy"), path}, &out, &err),
                 refused ? 1 : 0);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == before);
        // The modification time set three days back is unchanged, so nothing wrote to the file.
        QCOMPARE(file.fileTime(QFileDevice::FileModificationTime), stamp);
        file.close();
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files, QDir::Name), beside);
    }
};

QTEST_GUILESS_MAIN(TestServerCopy)
#include "tst_servercopy.moc"
