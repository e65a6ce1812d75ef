/*
 * Holds the upgrade script as fixed text lines and turns each line into the statements a database
 * runs. lines() builds the list once, translating every non-blank line for SQLite. statements()
 * returns that cached SQLite form, or translates the text again for another engine. run() executes
 * each line's statements and records one success flag per line. translate() is where "alter table
 * … add" lines are split into single-column ADD COLUMN statements; every other line passes through
 * unchanged.
 */
#include "rules/maintenance/upgradescript.h"

#include "core/database.h"
#include "core/schema.h"

#include <QRegularExpression>

namespace UpgradeScript {

namespace {

// Blank entries and comment lines stay in the array so that the index of each entry matches the
// window's list and the ticks run() returns.
const char *const Script[] = {
    "insert into gg_dj (dm,mc) values('CZD','充值单打印格式')",
    "",
    "//充值送积分",
    "alter table CZD_ZB add ZSJF numeric(18,2)",
    "",
    "//提成功能",
    "alter table bm_sp add TSL numeric(18,3),TJE numeric(18,3)",
    "",
    "//销售单、销退单加时间",
    "alter table xsd_zb add SJ varchar(50)",
    "alter table xtd_zb add SJ varchar(50)",
    "",
    "//加库存下限",
    "alter table BM_SP add KCXX numeric",
    "//入库单加折扣",
    "alter table rkd_mx add ZK numeric(18,2),ZQDJ numeric(18,2)",
    "update rkd_mx set zk=1 where ZK is null",
    "update rkd_mx set zqdj=dj where zqdj is null",
    "",
    "",
    "create table GG_BD",
    "alter table GG_BD add BBName varchar(50)  Not Null,XH long  Not Null,T_Name varchar(50),T_KD long,T_XS varchar(10)",
    "",
    "alter table bm_yg add ZW varchar(50)",
    "alter table bm_KH add KH varchar(50)",
    "alter table bm_KH add QTDH varchar(100)",
    "",
    "insert into gg_dj (dm,mc,dz) values('BB_LSZ','流水账打印格式','流水账打印格式1.frf')",
    "",
    "alter table BM_SP add TP varchar(255)",
    "",
    "alter table bm_kh add JSRBM varchar(50),JSRJF numeric",
    "update bm_kh set jsrjf=0 where jsrjf is null",
    "",
    "create table JF_XG",
    "alter table JF_XG add ID varchar(20)  Not Null ,RQ datetime,KHBM varchar(50),KHMC varchar(50), ZJF numeric, DXJF "
    "numeric, SYJF numeric, X_ZJF numeric, X_DXJF numeric, X_SYJF numeric",
    "",
    "create table GG_XZ",
    "alter table GG_XZ add YGBM varchar(10)  Not Null, DJLX varchar(10)  Not Null , RQ varchar(10)   Not Null ,DJSL long",
    "",
    "alter table bm_sp add JFGZ varchar(50)",
    "alter table bm_splb add JFGZ varchar(50)",
    "alter table xsd_mx add JFGZ varchar(50),MXJF numeric",
    "alter table xtd_mx add JFGZ varchar(50),MXJF numeric",
    "",
    "alter table BM_KH add QF bit",
    "",
    "create table BM_TXM",
    "alter table BM_TXM add ID varchar(50),XH long,SPBM varchar(50),SPMC varchar(50),TXH varchar(50),SL long,LSJ "
    "numeric,SJ1 numeric,TXM varchar(50)",
    "insert into gg_dj (dm,mc) values('TXM','条形码打印格式')",
};

// The script's own type of a column the schema does not know.
Schema::Column scriptColumn(const QString &name, const QString &declared)
{
    // Example: "numeric(18,2)  Not Null" lowers to "numeric(18,2)  not null", which gives Number
    // with notNull set. Integer is the fallback, so long, bit and any unrecognised word become
    // Integer.
    const QString d = declared.trimmed().toLower();
    Schema::Column c{name, Schema::Type::Integer}; // long, bit
    if (d.startsWith(QLatin1String("varchar")) || d.startsWith(QLatin1String("datetime")))
        c.type = Schema::Type::Text;
    else if (d.startsWith(QLatin1String("numeric")))
        c.type = Schema::Type::Number;
    // Found as a substring anywhere in the declaration, so its position after the type does not
    // matter.
    c.notNull = d.contains(QLatin1String("not null"));
    return c;
}

// "alter table T add A type,B type" becomes one ADD COLUMN per column, each defined as the schema
// defines it; every other line runs as written.
QStringList translate(const QString &line, Database::Engine engine)
{
    // Static, so it is compiled once. It is anchored to the whole line and ignores case, so "ALTER
    // TABLE X ADD …" is translated too.
    static const QRegularExpression alter(QStringLiteral("^alter table (\\w+) add (.+)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = alter.match(line);
    if (!m.hasMatch())
        return {line};
    const QString table = m.captured(1);
    // Null when the schema does not list the table; every column then keeps the type that
    // scriptColumn() reads from the script.
    const Schema::Table *known = Schema::table(table);
    QStringList statements;
    // Commas inside "numeric(18,2)" do not separate columns.
    QStringList parts;
    QString current;
    // Example: "ZK numeric(18,2),ZQDJ numeric(18,2)" yields the parts "ZK numeric(18,2)" and "ZQDJ
    // numeric(18,2)", because the comma inside the parentheses is seen at depth 1.
    int depth = 0;
    for (const QChar c : m.captured(2)) {
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        if (c == QLatin1Char(',') && depth == 0) {
            parts << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // The text after the last top-level comma has no comma to end it, so it is added here.
    parts << current;
    for (const QString &part : parts) {
        const QString trimmed = part.trimmed();
        const QString name = trimmed.section(QLatin1Char(' '), 0, 0);
        // Starts from the script's own type. A schema column of the same name, compared without
        // case, replaces it, so the engine gets the schema's definition.
        QString definition = Schema::columnDefinition(scriptColumn(name, trimmed.section(QLatin1Char(' '), 1)), engine);
        if (known) {
            for (const Schema::Column &c : known->columns) {
                if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                    definition = Schema::columnDefinition(c, engine);
            }
        }
        // The table name is kept as written in the script.
        statements << QStringLiteral("alter table %1 add column %2").arg(table, definition);
    }
    return statements;
}

} // namespace

const QVector<Line> &lines()
{
    // Built on the first call only; later calls and run() share this one list.
    static const QVector<Line> all = [] {
        QVector<Line> list;
        for (const char *text : Script) {
            const QString line = QString::fromUtf8(text);
            // A blank line gets no statements, so run() ticks it as done.
            list.append({line, line.isEmpty() ? QStringList() : translate(line, Database::Engine::SQLite)});
        }
        return list;
    }();
    return all;
}

QStringList statements(const Line &line, Database::Engine engine)
{
    // The cached list is only valid for SQLite. Other engines are translated again on each call,
    // because a column's definition depends on the engine.
    if (line.text.isEmpty() || engine == Database::Engine::SQLite)
        return line.statements;
    return translate(line.text, engine);
}

QVector<bool> run(const Database &db)
{
    QVector<bool> ticks;
    for (const Line &line : lines()) {
        // Starts true, so a line with no statements counts as run.
        bool ran = true;
        for (const QString &statement : statements(line, db.engine())) {
            try {
                // A refused statement does not stop the line: the statements after it are still
                // tried, and any one failure marks the whole line.
                db.executeTolerated(statement);
            } catch (const DbError &) {
                // Shown as the line left unticked, which is how the tool reports a step.
                ran = false;
            }
        }
        ticks.append(ran);
    }
    return ticks;
}

} // namespace UpgradeScript
