#pragma once

#include <QString>

class Database;

// Makes the database refuse a write, as a full disk, a lock or a broken row would, on either
// engine: a trigger that fails the statement with `message`.
//   event: "insert", "update", "update of SH", "delete"
//   when:  an optional condition on new./old. columns, e.g. "new.BM='03'"
// Throws DbError.
namespace TestFaults {

void refuse(const Database &db, const QString &name, const QString &table, const QString &event,
            const QString &message, const QString &when = {});
void allow(const Database &db, const QString &name, const QString &table);

// Makes every read of `table` (a select naming it after "from" or "join") fail with `message`,
// on every connection of this process, until the returned guard ends.
class FailedReads
{
public:
    FailedReads(const QString &table, const QString &message);
    ~FailedReads();
    FailedReads(const FailedReads &) = delete;
    FailedReads &operator=(const FailedReads &) = delete;
};

} // namespace TestFaults
