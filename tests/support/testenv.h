#pragma once

#include "core/datamodule.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

// A program folder of its own for one test: a temporary folder with data/data.mdb copied from
// the database the build made (never from the build's program folder, which a user may have
// worked in) and an empty Default.ini. It becomes the program folder while it lives.
//
// When the tests run on the database server (TALVORO_TEST_SERVER names the state file of the
// test cluster, see scripts/pgcluster.sh), the home gets a database of its own on the server
// instead, made from the cluster's template (the same first rows), and [pg] of its Default.ini
// names it; there is no data.mdb then. The database is dropped with the home.
class TestHome
{
public:
    TestHome();
    ~TestHome();

    QString path() const { return m_dir.path(); }
    QString file(const QString &relative) const;
    // The file (on SQLite only).
    QString databasePath() const;

    // Whether this run's tests use the server.
    static bool onServer();
    static ServerAddress testServer(const QString &dbname);
    // Opens a further connection to this home's database (file or server).
    bool openDatabase(Database &db, QString *error = nullptr) const;
    // The same for a child process, given the home's folder.
    static bool openDatabaseAt(const QString &homeFolder, Database &db, QString *error = nullptr);

    // A data module with the database open and, when `userCode` is given, that user logged in.
    TDM_CS &dm();
    void loginAs(const QString &userCode);

    // The fresh database the build made, at the latest schema version.
    static QString seedDatabase();

private:
    QTemporaryDir m_dir;
    QString m_serverDatabase;
    std::unique_ptr<TDM_CS> m_dm;
};
