#pragma once

#include <QString>
#include <QStringList>

class Database;

// "数据分析工具": runs what the user typed as an expression, a query or a command and says what
// the result box gains or which message to show.
namespace SqlConsole {

enum class Kind { Expression, Query, Command };

// By the upper-cased text, quoted parts included: none of SELECT, UPDATE, DELETE, INSERT, ALTER
// is an expression; SELECT without the other four a query; anything else a command.
Kind classify(const QString &statement);

struct Outcome
{
    QStringList lines; // lines the result box gains, after an empty line when it had lines
    QString message;   // a message to show instead ("操作成功！", "命令有误！", ...)
};

// An empty statement does nothing. Any database error gives "命令有误！". A statement that would
// reach outside the shop's database (another file, a program, code loaded) is refused, saying
// what (see ConfinedStatements), and changes nothing.
Outcome run(const Database &db, const QString &statement, bool resultHasLines);

// An expression as it is selected: integer literals outside quotes become decimals, so 7/2 is
// 3.5 as a calculator gives it, not SQLite's integer division.
QString decimalExpression(const QString &expression);

// A value as the result box shows it: numbers with up to 15 significant digits, no exponent.
QString valueText(const QVariant &value);

} // namespace SqlConsole
