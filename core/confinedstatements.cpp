#include "core/confinedstatements.h"

#include "core/database.h"

#include <QRegularExpression>
#include <QStringList>

#include <sqlite3.h>

namespace {

// Pragmas that only report; any other may change the connection or the file (writable_schema,
// journal_mode, temp_store_directory, ...).
bool reportingPragma(const QByteArray &name, bool withValue)
{
    // These take a table or an index as their argument.
    static const QList<QByteArray> aboutObjects{
        "table_info", "table_xinfo", "index_list", "index_info", "index_xinfo", "foreign_key_list",
        "foreign_key_check", "integrity_check", "quick_check", "table_list",
    };
    static const QList<QByteArray> plain{
        "database_list", "collation_list", "function_list", "module_list", "pragma_list", "compile_options",
        "page_count", "page_size", "freelist_count", "encoding", "user_version", "schema_version",
        "application_id", "journal_mode", "foreign_keys", "auto_vacuum", "data_version",
    };
    return aboutObjects.contains(name) || (!withValue && plain.contains(name));
}

// Functions that load code or touch files (the last ones exist only where an extension adds them).
bool refusedFunction(const QByteArray &name)
{
    static const QList<QByteArray> refused{"load_extension", "fts3_tokenizer", "readfile", "writefile", "edit"};
    return refused.contains(name);
}

// "CREATE TEMP TABLE" for SQLite's action of making a table in the temporary schema, and so on.
QString temporaryObject(int action)
{
    switch (action) {
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_VIEW: return QStringLiteral("CREATE TEMP VIEW");
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_INDEX: return QStringLiteral("CREATE TEMP INDEX");
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TRIGGER: return QStringLiteral("CREATE TEMP TRIGGER");
    default: return QStringLiteral("CREATE TEMP TABLE");
    }
}

// The statements of a text for the server, each with its comments gone and its quoted texts
// emptied, so that its first words say what it is. Quoted texts are scanned as the server
// reads them: '' inside '...', backslash escapes in E'...', "..." names and $tag$...$tag$.
QStringList statementHeads(const QString &sql)
{
    QStringList out;
    QString current;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto isWord = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    while (i < n) {
        const QChar c = sql.at(i);
        const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
            current += QLatin1Char(' ');
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            int depth = 0;
            while (i < n) {
                if (sql.at(i) == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
                    ++depth;
                    i += 2;
                } else if (sql.at(i) == QLatin1Char('*') && i + 1 < n && sql.at(i + 1) == QLatin1Char('/')) {
                    i += 2;
                    if (--depth == 0)
                        break;
                } else {
                    ++i;
                }
            }
            current += QLatin1Char(' ');
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const bool escapes = c == QLatin1Char('\'') && i > 0 && (sql.at(i - 1) == QLatin1Char('E') || sql.at(i - 1) == QLatin1Char('e'))
                                 && (i < 2 || !isWord(sql.at(i - 2)));
            ++i;
            while (i < n) {
                if (escapes && sql.at(i) == QLatin1Char('\\')) {
                    i += 2;
                    continue;
                }
                if (sql.at(i) == c) {
                    if (i + 1 < n && sql.at(i + 1) == c) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            ++i;
            current += QStringLiteral("''");
            continue;
        }
        if (c == QLatin1Char('$') && (i == 0 || !isWord(sql.at(i - 1)))) {
            qsizetype j = i + 1;
            while (j < n && isWord(sql.at(j)) && !(j == i + 1 && sql.at(j).isDigit()))
                ++j;
            if (j < n && sql.at(j) == QLatin1Char('$')) {
                const QString tag = sql.mid(i, j - i + 1);
                const qsizetype end = sql.indexOf(tag, j + 1);
                i = end < 0 ? n : end + tag.size();
                current += QStringLiteral("''");
                continue;
            }
        }
        if (c == QLatin1Char(';')) {
            out << current;
            current.clear();
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    out << current;
    return out;
}

QString serverRefusal(const QString &sql)
{
    // Reaching the server's files or running a query given as text (which could be put
    // together so that no name shows), whether quoted or not.
    static const QRegularExpression functions(
        QStringLiteral("\\b(pg_read_file|pg_read_binary_file|pg_ls_\\w+|pg_stat_file|pg_file_\\w+|pg_logdir_ls|"
                       "lo_import|lo_export|dblink\\w*|query_to_xml\\w*|cursor_to_xml\\w*|ts_stat|ts_rewrite|"
                       "pg_reload_conf|pg_rotate_logfile|pg_promote)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    if (const auto m = functions.match(sql); m.hasMatch())
        return m.captured(1).toLower();
    // Holding locks other sessions wait on, changing the session's settings (its search path
    // could put temporary tables before the shop's), reaching other sessions.
    static const QRegularExpression sessions(
        QStringLiteral("\\b(pg_(try_)?advisory\\w*|set_config|pg_terminate_backend|pg_cancel_backend|pg_signal_backend|"
                       "pg_notify|pg_stat_reset\\w*|pg_create_\\w*|pg_drop_replication_slot|pg_replication_\\w*|"
                       "pg_switch_wal|pg_backup_\\w*|pg_log_backend_memory_contexts)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    if (const auto m = sessions.match(sql); m.hasMatch())
        return m.captured(1).toLower();
    // The session's own schema of temporary tables, also named in quotes.
    static const QRegularExpression temporarySchema(QStringLiteral("\\bpg_temp\\w*"), QRegularExpression::CaseInsensitiveOption);
    if (temporarySchema.match(sql).hasMatch())
        return QStringLiteral("pg_temp");
    // Names written in escapes could spell any of them.
    static const QRegularExpression unicodeName(QStringLiteral("\\bU&[\"']"), QRegularExpression::CaseInsensitiveOption);
    if (unicodeName.match(sql).hasMatch())
        return QStringLiteral("U&");
    // What each statement is: reads, the changes of rows, and tables, views, indexes and
    // sequences of the database; never COPY, DO, functions, extensions, settings of the server.
    static const QRegularExpression allowed(
        QStringLiteral("^\\(*\\s*(select|with|insert|update|delete|values|table|"
                       "alter\\s+table|create\\s+(unique\\s+)?(table|view|index|sequence)|"
                       "drop\\s+(table|view|index|sequence))\\b"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression firstWords(QStringLiteral("^\\(*\\s*(\\w+)(\\s+(\\w+))?"));
    // A temporary table, view or sequence hides the shop's of the same name from the session.
    static const QRegularExpression temporary(
        QStringLiteral("^\\(*\\s*create\\s+((local|global)\\s+)?(temp|temporary)\\s+(\\w+)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression intoTemporary(QStringLiteral("\\binto\\s+((local|global)\\s+)?(temp|temporary)\\b"),
                                                  QRegularExpression::CaseInsensitiveOption);
    for (const QString &statement : statementHeads(sql)) {
        const QString head = statement.trimmed();
        if (const auto m = temporary.match(head); m.hasMatch())
            return QStringLiteral("CREATE TEMP ") + m.captured(4).toUpper();
        if (intoTemporary.match(head).hasMatch())
            return QStringLiteral("INTO TEMP");
        if (head.isEmpty() || allowed.match(head).hasMatch())
            continue;
        // Named by its first word, and what it makes, changes or drops.
        const auto words = firstWords.match(head);
        if (!words.hasMatch())
            return head.left(20);
        const QString first = words.captured(1).toUpper();
        const bool names = first == QLatin1String("CREATE") || first == QLatin1String("ALTER") || first == QLatin1String("DROP");
        return names && words.hasCaptured(3) ? first + QLatin1Char(' ') + words.captured(3).toUpper() : first;
    }
    return {};
}

} // namespace

ConfinedStatements::ConfinedStatements(const Database &db)
    : m_db(db)
{
    if (db.isServer())
        return;
    sqlite3 *h = db.sqliteHandle();
    if (!h)
        return;
    m_handle = h;
    sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, -1, &m_defensive);
    sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_set_authorizer(h, &ConfinedStatements::authorize, this);
}

ConfinedStatements::~ConfinedStatements()
{
    if (!m_handle)
        return;
    auto *h = static_cast<sqlite3 *>(m_handle);
    sqlite3_set_authorizer(h, nullptr, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, m_defensive, nullptr);
}

QString ConfinedStatements::refusal(const QString &sql) const
{
    return m_db.isServer() ? serverRefusal(sql) : QString();
}

QString ConfinedStatements::refusalText(const QString &what)
{
    return QStringLiteral("不能执行：数据分析工具只能使用本账套的数据库，不能附加、读写其他文件，不能加载扩展或运行程序，"
                          "不能建立临时表（会遮住账套中的同名表），不能加锁或干预其他连接（%1）。")
        .arg(what);
}

int ConfinedStatements::authorize(void *self, int action, const char *first, const char *second, const char *database,
                                  const char *)
{
    auto *confined = static_cast<ConfinedStatements *>(self);
    QString what;
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        // VACUUM and VACUUM INTO attach their target this way as well.
        what = action == SQLITE_ATTACH ? QStringLiteral("ATTACH") : QStringLiteral("DETACH");
        break;
    case SQLITE_PRAGMA:
        if (!reportingPragma(QByteArray(first).toLower(), second != nullptr))
            what = QStringLiteral("PRAGMA ") + QString::fromUtf8(first);
        break;
    case SQLITE_FUNCTION:
        if (second && refusedFunction(QByteArray(second).toLower()))
            what = QString::fromUtf8(second);
        break;
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TRIGGER:
        // A temporary object of the same name hides the shop's table from every later statement
        // of the connection (the program's saves and reads included) until it closes.
        what = temporaryObject(action);
        break;
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VTABLE:
        // "create table temp.BM_XM ...": the same, named by its schema.
        if (database && qstrcmp(database, "temp") == 0)
            what = temporaryObject(action);
        break;
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        // The program's own connection: a transaction left open would keep every other
        // program from writing.
        what = action == SQLITE_TRANSACTION ? QString::fromUtf8(first) : QStringLiteral("SAVEPOINT");
        break;
    default:
        break;
    }
    if (what.isEmpty())
        return SQLITE_OK;
    if (confined->m_refused.isEmpty())
        confined->m_refused = what;
    return SQLITE_DENY;
}
