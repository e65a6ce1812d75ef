#pragma once

#include <QString>

class Database;

// Statements typed by a user (the SQL console) reach nothing outside the shop's database while
// this lives: no other file is attached, read or written, no code is loaded and no program runs;
// nor do they leave anything on the connection that outlives them: no temporary table, view,
// index or trigger (one named as a shop's table would take every later save and read of the
// program in its place), no open transaction, no lock or setting of the session, and no other
// session is reached.
// On a file an authorizer on the connection refuses ATTACH (VACUUM and VACUUM INTO attach
// their target too), pragmas other than those that only report, the functions that load
// code, transactions and temporary objects; the connection is in SQLite's defensive mode, so
// the schema cannot be written directly.
// On a server the text is checked before it is sent (refusal()): only reads, the changes of rows
// and ALTER TABLE and the tables, views, indexes and sequences of the database, none of them
// temporary; none of the functions that reach the server's files, run a query given as text,
// take advisory locks, change settings or reach other sessions. Other statements of the program
// on the same connection are not checked: install it only around the typed ones.
class ConfinedStatements
{
public:
    explicit ConfinedStatements(const Database &db);
    ~ConfinedStatements();
    ConfinedStatements(const ConfinedStatements &) = delete;
    ConfinedStatements &operator=(const ConfinedStatements &) = delete;

    // What in `sql` is refused before it runs ("COPY", "pg_read_file"), or empty. On a file
    // nothing is refused here: the authorizer sees each statement as it is prepared.
    QString refusal(const QString &sql) const;
    // What the authorizer refused while this lived, or empty.
    QString refused() const { return m_refused; }

    // The message for a refusal of `what`.
    static QString refusalText(const QString &what);

private:
    static int authorize(void *self, int action, const char *first, const char *second, const char *, const char *);

    const Database &m_db;
    void *m_handle = nullptr;
    int m_defensive = 0;
    QString m_refused;
};
