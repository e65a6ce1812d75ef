/*
 * Runs one statement typed into the console. classify picks expression, query or command by
 * keyword, and an expression is run as a select after decimalExpression rewrites its integers.
 * ConfinedStatements may refuse the SQL before it runs. A query's rows become text lines padded to
 * each column's widest value under a header and an underline of '='. A command yields a success
 * message, and any database error becomes one message with no lines.
 */
#include "rules/maintenance/sqlconsole.h"

#include "core/confinedstatements.h"
#include "core/database.h"
#include "core/schema.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>

namespace SqlConsole {

Kind classify(const QString &statement)
{
    const QString upper = statement.toUpper();
    // A keyword counts anywhere, even inside a string literal or a longer word, so 'update' in
    // quotes makes the statement a command.
    const bool select = upper.contains(QLatin1String("SELECT"));
    const bool changes = upper.contains(QLatin1String("UPDATE")) || upper.contains(QLatin1String("DELETE"))
                         || upper.contains(QLatin1String("INSERT")) || upper.contains(QLatin1String("ALTER"));
    // A change keyword wins over SELECT: "insert into t select ..." is a command.
    if (changes)
        return Kind::Command;
    return select ? Kind::Query : Kind::Expression;
}

QString decimalExpression(const QString &expression)
{
    QString out;
    const int n = int(expression.size());
    QChar quote;
    for (int i = 0; i < n; ++i) {
        const QChar c = expression.at(i);
        // Inside quotes each character is copied until the same quote sign closes them; the other
        // sign does not close.
        if (!quote.isNull()) {
            out += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            out += c;
            continue;
        }
        // A digit starts a literal only when the character before it is not a letter, digit, '_'
        // or '.', so "x1" and the "5" of "2.5" stay untouched.
        const bool startsNumber = c.isDigit()
                                  && (i == 0 || !(expression.at(i - 1).isLetterOrNumber() || expression.at(i - 1) == QLatin1Char('_')
                                                  || expression.at(i - 1) == QLatin1Char('.')));
        if (!startsNumber) {
            out += c;
            continue;
        }
        int j = i;
        while (j < n && expression.at(j).isDigit())
            ++j;
        out += expression.mid(i, j - i);
        // "2.5", "1e3" and names such as "3a" stay as written.
        const bool plainInteger = j >= n || !(expression.at(j) == QLatin1Char('.') || expression.at(j).isLetter()
                                                || expression.at(j) == QLatin1Char('_'));
        if (plainInteger)
            out += QStringLiteral(".0");
        // Resumes after the digits once the loop's ++i runs. Example: "7/2" becomes "7.0/2.0".
        i = j - 1;
    }
    return out;
}

QString valueText(const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double v = value.toDouble();
        // Picks the decimals for about 15 significant digits: for 123.45 floor(log10) is 2, giving
        // 12 places before trailing zeros are cut. The 1e-300 floor keeps log10 away from 0.
        QString text = QString::number(v, 'f', std::max(0, 14 - int(std::floor(std::log10(std::max(std::fabs(v), 1e-300))))));
        // Zero returns early, which also shows -0 as "0".
        if (v == 0)
            return QStringLiteral("0");
        if (text.contains(QLatin1Char('.'))) {
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
            if (text.endsWith(QLatin1Char('.')))
                text.chop(1);
        }
        return text;
    }
    default:
        return value.toString();
    }
}

namespace {

// The server names every column in lower case: a column of ours shows as the schema spells it,
// as the file shows it when the statement spells it so.
QString label(const Database &db, const QString &field)
{
    // Only the server's lower-cased names need restoring; elsewhere the name is shown as returned.
    if (!db.isServer())
        return field;
    for (const Schema::Table &t : Schema::tables()) {
        for (const Schema::Column &c : t.columns) {
            if (c.name.compare(field, Qt::CaseInsensitive) == 0)
                return c.name;
        }
    }
    return field;
}

} // namespace

Outcome run(const Database &db, const QString &statement, bool resultHasLines)
{
    Outcome outcome;
    if (statement.trimmed().isEmpty())
        return outcome;
    // What the user types reaches the shop's database and nothing else.
    const ConfinedStatements confined(db);
    const Kind kind = classify(statement);
    // The refusal check sees the SQL that will actually run, so an expression is checked with its
    // select prefix.
    const QString sql = kind == Kind::Expression ? QStringLiteral("select ") + decimalExpression(statement) : statement;
    if (const QString refused = confined.refusal(sql); !refused.isEmpty()) {
        outcome.message = ConfinedStatements::refusalText(refused);
        return outcome;
    }
    try {
        switch (kind) {
        case Kind::Expression: {
            const QVariant value = db.scalar(sql);
            // The leading empty line separates this result from what the box already holds.
            if (resultHasLines)
                outcome.lines << QString();
            outcome.lines << statement.split(QLatin1Char('\n'));
            // Example: typed "7/2" adds the lines "7/2" and "=3.5".
            outcome.lines << QLatin1Char('=') + valueText(value);
            break;
        }
        case Kind::Query: {
            QSqlQuery q = db.exec(sql);
            const QSqlRecord record = q.record();
            // The server's surrogate key of "select *" is left out, as every list leaves it out.
            QVector<int> shown;
            for (int c = 0; c < record.count(); ++c) {
                if (!(db.isServer() && Database::isSurrogateKey(record.fieldName(c))))
                    shown << c;
            }
            // If dropping the surrogate key would leave no column, every column is shown.
            if (shown.isEmpty()) {
                for (int c = 0; c < record.count(); ++c)
                    shown << c;
            }
            const int columns = int(shown.size());
            QVector<QStringList> rows;
            QVector<int> widths(columns);
            QStringList labels;
            for (int c = 0; c < columns; ++c) {
                labels << label(db, record.fieldName(shown.at(c)));
                // Widths start at the label's length, so a header longer than its values still
                // fits.
                widths[c] = int(labels.last().size());
            }
            while (q.next()) {
                QStringList row;
                for (int c = 0; c < columns; ++c) {
                    row << valueText(q.value(shown.at(c)));
                    widths[c] = std::max(widths[c], int(row.last().size()));
                }
                rows.append(row);
            }
            if (rows.isEmpty()) {
                outcome.message = QStringLiteral("无符合条件的数据！");
                break;
            }
            // Each column as wide as its widest text, plus one blank.
            auto lineOf = [&](const QStringList &texts) {
                QString line;
                for (int c = 0; c < columns; ++c)
                    line += texts.at(c).leftJustified(widths[c] + 1);
                return line;
            };
            if (resultHasLines)
                outcome.lines << QString();
            const QString header = lineOf(labels);
            outcome.lines << header << QString(header.size(), QLatin1Char('='));
            for (const QStringList &row : rows)
                outcome.lines << lineOf(row);
            break;
        }
        case Kind::Command:
            db.exec(sql);
            outcome.message = QStringLiteral("操作成功！");
            break;
        }
    } catch (const DbError &) {
        // The console's own answer to a statement typed in it, as the tool has always put it;
        // a refusal says what was refused.
        outcome.lines.clear();
        // Lines gathered before the error are dropped. A statement refused while it ran reports
        // that refusal instead of the general text.
        outcome.message = confined.refused().isEmpty() ? QStringLiteral("命令有误！")
                                                        : ConfinedStatements::refusalText(confined.refused());
    }
    return outcome;
}

} // namespace SqlConsole
