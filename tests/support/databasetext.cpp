/*
 * Turns the whole database into comparable text. Each table named by Schema::tables() gets a
 * "[table]" line in that order, followed by one line per row with the fields joined by '|'.
 */
#include "tests/support/databasetext.h"

#include "core/database.h"
#include "core/schema.h"

#include <QSqlRecord>
#include <QStringList>

namespace DatabaseText {

QString read(const Database &db)
{
    QStringList out;
    for (const Schema::Table &table : Schema::tables()) {
        out << QStringLiteral("[%1]").arg(table.name);
        // Rows are sorted by db.insertionOrder(), so the same contents read twice come out in the
        // same order.
        for (const QSqlRecord &row : db.rows(QStringLiteral("select * from %1 order by %2").arg(table.name, db.insertionOrder()))) {
            QStringList values;
            for (int i = 0; i < row.count(); ++i) {
                // The server's insertion key changes when a save writes the same lines again.
                if (Database::isSurrogateKey(row.fieldName(i)))
                    continue;
                values << (row.isNull(i) ? QStringLiteral("NULL") : row.value(i).toString());
            }
            out << values.join(QLatin1Char('|'));
        }
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace DatabaseText
