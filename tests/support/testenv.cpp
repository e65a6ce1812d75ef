/*
 * Gives each test a throwaway program folder holding either a copy of the seed SQLite file or a
 * fresh server database cloned from a template, and takes it down again. Server details come from
 * a key=value state file named by an environment variable, and create or drop statements go
 * through the maintenance database in administer. The constructor points Paths at the folder only
 * after the database and Default.ini exist. The destructor first drops the data module so no
 * connection of its own is open when the server database is dropped, then resets the program
 * folder and clock.
 */
#include "tests/support/testenv.h"

#include "core/clock.h"
#include "core/inifile.h"
#include "core/paths.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlRecord>

namespace {

const QString TemplateDatabase = QStringLiteral("talvoro_template");

// Reads the whole state file on every call and returns the trimmed text after "key="; a line
// "port=5433" gives "5433" for key port. A missing key gives an empty string, and an unreadable
// file aborts the test.
QString stateValue(const QString &key)
{
    QFile state(QString::fromLocal8Bit(qgetenv("TALVORO_TEST_SERVER")));
    if (!state.open(QIODevice::ReadOnly))
        qFatal("TALVORO_TEST_SERVER: cannot read %s", qPrintable(state.fileName()));
    for (const QByteArray &line : state.readAll().split('\n')) {
        if (line.startsWith(key.toLatin1() + '='))
            return QString::fromLocal8Bit(line.mid(key.size() + 1)).trimmed();
    }
    return {};
}

// Creating and dropping databases goes through the server's maintenance database.
void administer(const QString &statement)
{
    // The counter gives every call its own Database name, so no two calls share one.
    static QAtomicInt counter;
    Database admin(QStringLiteral("testserveradmin%1").arg(counter.fetchAndAddRelaxed(1)));
    QString error;
    if (!admin.openServer(TestHome::testServer(QStringLiteral("postgres")), &error))
        qFatal("test server: %s", qPrintable(error));
    try {
        admin.execute(statement);
    } catch (const DbError &e) {
        qFatal("test server: %s: %s", qPrintable(statement), qPrintable(e.text()));
    }
}

} // namespace

bool TestHome::onServer()
{
    // Only whether the variable is non-empty decides; the state file itself is read later, by
    // testServer.
    return !qgetenv("TALVORO_TEST_SERVER").isEmpty();
}

// Each field re-reads the state file; a missing port reads as 0.
ServerAddress TestHome::testServer(const QString &dbname)
{
    ServerAddress a;
    a.host = stateValue(QStringLiteral("host"));
    a.port = stateValue(QStringLiteral("port")).toInt();
    a.user = stateValue(QStringLiteral("user"));
    a.dbname = dbname;
    return a;
}

TestHome::TestHome()
{
    QDir(m_dir.path()).mkpath(QStringLiteral("data"));
    QDir(m_dir.path()).mkpath(QStringLiteral("PrintFormat"));
    if (onServer()) {
        // The name joins the process id and a random 64-bit number in base 36 (at most 13 digits),
        // e.g. t4242_ and those digits for pid 4242, so parallel test processes and several homes
        // in one process get distinct databases.
        m_serverDatabase = QStringLiteral("t%1_%2")
                               .arg(QCoreApplication::applicationPid())
                               .arg(QRandomGenerator::global()->generate64(), 0, 36);
        // Cloning from the template gives every home the same starting rows.
        administer(QStringLiteral("create database %1 template %2").arg(m_serverDatabase, TemplateDatabase));
        const ServerAddress a = testServer(m_serverDatabase);
        // Default.ini is written only in server mode; openDatabaseAt reads it back through
        // TDM_CS::serverIn to choose the server over data/data.mdb.
        IniFile ini(file(QStringLiteral("Default.ini")));
        ini.setValue(QStringLiteral("pg"), QStringLiteral("host"), a.host);
        ini.setValue(QStringLiteral("pg"), QStringLiteral("port"), QString::number(a.port));
        ini.setValue(QStringLiteral("pg"), QStringLiteral("dbname"), a.dbname);
        ini.setValue(QStringLiteral("pg"), QStringLiteral("user"), a.user);
        if (!ini.save())
            qFatal("cannot write the test's Default.ini");
    } else {
        QFile::copy(seedDatabase(), databasePath());
        // The copy can carry the seed's read-only mode, so owner read and write are set for the
        // test to change the database.
        QFile::setPermissions(databasePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // Set last, so anything reading Paths sees the folder only once it is complete.
    Paths::setProgramFolder(m_dir.path());
}

TestHome::~TestHome()
{
    m_dm.reset();
    Paths::setProgramFolder(QString());
    Clock::set(QDateTime());
    // Only a server home has a database name; a file home's copy goes with the temporary folder.
    if (!m_serverDatabase.isEmpty())
        administer(QStringLiteral("drop database if exists %1 with (force)").arg(m_serverDatabase));
}

bool TestHome::openDatabase(Database &db, QString *error) const
{
    return openDatabaseAt(path(), db, error);
}

bool TestHome::openDatabaseAt(const QString &homeFolder, Database &db, QString *error)
{
    // Server settings in the folder's Default.ini win; without them the folder's data/data.mdb is
    // opened, so a child process given the folder reaches the same database as the home.
    const ServerAddress server = TDM_CS::serverIn(QDir(homeFolder).filePath(QStringLiteral("Default.ini")));
    if (server.isSet())
        return db.openServer(server, error);
    return db.open(QDir(homeFolder).filePath(QStringLiteral("data/data.mdb")), error);
}

QString TestHome::file(const QString &relative) const
{
    return QDir(m_dir.path()).filePath(relative);
}

QString TestHome::databasePath() const
{
    return file(QStringLiteral("data/data.mdb"));
}

// The path is fixed at compile time by a definition of the build.
QString TestHome::seedDatabase()
{
    return QStringLiteral(TALVORO_SEED_DB);
}

TDM_CS &TestHome::dm()
{
    // Created and opened on first use only; later calls return the same module, and a failed open
    // aborts the test.
    if (!m_dm) {
        m_dm = std::make_unique<TDM_CS>();
        QString error;
        if (!m_dm->openMainDatabase(&error))
            qFatal("test database: %s", qPrintable(error));
    }
    return *m_dm;
}

void TestHome::loginAs(const QString &userCode)
{
    TDM_CS &d = dm();
    // The code is looked up in BM_YG; the first matching row's code, name and rights become the
    // current user, and an unknown code aborts the test.
    const auto rows = d.db().rows(QStringLiteral("select * from BM_YG where BM=?"), {userCode});
    if (rows.isEmpty())
        qFatal("no employee %s", qPrintable(userCode));
    d.CurrentUserCode = rows.first().value(QStringLiteral("BM")).toString();
    d.CurrentUserName = rows.first().value(QStringLiteral("MC")).toString();
    d.CurrentUserRights = rows.first().value(QStringLiteral("QXQT")).toString();
}
