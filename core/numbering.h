#pragma once

#include "core/documentkinds.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QVector>

class Database;

// Numbers of new documents: the day as yyyymmdd, the employee code and a 5-digit serial per
// employee, type and day, counted in GG_XZ (DJSL = the highest serial saved). Short numbers
// drop characters 9 to 12 of the full number, so with a 3-character code they are the day and
// the last four serial digits, and employees share them.
//
// A drawn number is never one that a document (header or lines) already holds, so a number
// taken by another desk, another program or, in short mode, another employee is passed over.
class BillNumbering
{
public:
    enum class Status { Ok, UnknownType, NumberTooLong, Exhausted };
    struct Draw
    {
        Status status = Status::Ok;
        QString number;  // empty unless Ok
        QString message; // why not, for the user
    };

    static constexpr int MaxNumberLength = 16; // ID columns and the number box

    BillNumbering(Database &db, QString userCode, bool shortMode);

    // The number a new document of `type` shows today. Drawing again before commit() gives the
    // same number. The first drawing of a day replaces the employee's older counter rows of
    // that type. Throws DbError.
    Draw next(const QString &type) const;
    // Confirms the number of a saved new document: DJSL rises to its serial, never falls.
    // Only a well-formed number of today and of this employee counts (a typed number, one from
    // yesterday or another employee's leaves the counter alone). True when DJSL rose.
    // Throws DbError, leaving a transaction open around it usable.
    bool commit(const QString &type, const QString &number) const;

    // The number of `serial` on `day` in this mode.
    QString format(const QDate &day, int serial) const;
    // The highest serial a number of this mode can show.
    int capacity() const;
    // The serial of a full or short number of this employee on `day`; 0 when it is not one.
    int serialOf(const QString &number, const QDate &day) const;

private:
    int serialDigits() const;
    QSet<int> serialsInUse(const DocumentKind &kind, const QDate &day) const;

    Database &m_db;
    QString m_user;
    bool m_short;
};
