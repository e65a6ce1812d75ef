/*
 * The maintenance tools are tested here. UpgradeScript runs its lines and returns one tick per
 * line; PasswordChange updates an employee's stored password; SqlConsole classifies typed text,
 * evaluates expressions, lists query rows as padded text and runs commands. Two console tests feed
 * statements that reach beyond the shop's database or leave state on the connection. For each,
 * they expect ConfinedStatements::refusalText for the named construct, no output lines, no new
 * file and no open transaction. Rows marked file or server run only on the engine isServer()
 * reports, and are skipped otherwise.
 */
#include "core/confinedstatements.h"
#include "core/database.h"
#include "core/settings.h"
#include "rules/maintenance/passwordchange.h"
#include "rules/maintenance/sqlconsole.h"
#include "rules/maintenance/upgradescript.h"
#include "tests/support/testenv.h"

#include <QFile>
#include <QTest>

using PasswordChange::Result;

// Declaring the enums as metatypes lets them serve as QTest data columns.
Q_DECLARE_METATYPE(PasswordChange::Result)
Q_DECLARE_METATYPE(SqlConsole::Kind)

class TestMaintenanceTools : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    Database &db() { return m_home->dm().db(); }

private slots:
    void init() { m_home = std::make_unique<TestHome>(); }
    void cleanup() { m_home.reset(); }

    void scriptLines()
    {
        const auto &lines = UpgradeScript::lines();
        QCOMPARE(lines.size(), 50);
        QCOMPARE(lines.at(6).text, QStringLiteral("alter table bm_sp add TSL numeric(18,3),TJE numeric(18,3)"));
        QCOMPARE(lines.at(6).statements, (QStringList{"alter table bm_sp add column TSL NUMERIC",
                                                      "alter table bm_sp add column TJE NUMERIC"}));
        QVERIFY(lines.at(1).statements.isEmpty());
    }

    // A current database: every ALTER, CREATE and comment line is refused, blank lines and the
    // updates run, the print codes are there already.
    void upgradeCurrentDatabase()
    {
        Database &d = db();
        const int printCodes = d.scalar(QStringLiteral("select count(*) from GG_DJ")).toInt();
        // run returns one tick per script line. On a current database ALTER, CREATE and // lines
        // must stay unticked, and blank and UPDATE lines must be ticked; INSERT lines are not
        // checked one by one.
        const QVector<bool> ticks = UpgradeScript::run(d);
        const auto &lines = UpgradeScript::lines();
        QCOMPARE(ticks.size(), lines.size());
        for (int i = 0; i < lines.size(); ++i) {
            const QString text = lines.at(i).text.toLower();
            const bool expected = text.isEmpty() || text.startsWith(QLatin1String("update"))
                                  || (text.startsWith(QLatin1String("insert")) && ticks.at(i));
            if (text.startsWith(QLatin1String("alter")) || text.startsWith(QLatin1String("create"))
                || text.startsWith(QLatin1String("//")))
                QVERIFY2(!ticks.at(i), qPrintable(lines.at(i).text));
            else if (!text.startsWith(QLatin1String("insert")))
                QVERIFY2(ticks.at(i) == expected, qPrintable(lines.at(i).text));
        }
        // Running again adds no print code twice.
        UpgradeScript::run(d);
        // afterTwice is compared with the count taken before either run, with a margin of 3, and
        // code TXM must be present exactly once.
        const int afterTwice = d.scalar(QStringLiteral("select count(*) from GG_DJ")).toInt();
        QVERIFY(afterTwice <= printCodes + 3);
        QCOMPARE(d.scalar(QStringLiteral("select count(*) from GG_DJ where DM='TXM'")).toInt(), 1);
    }

    // An older database without a column gets it, typed as the schema types it on each engine
    // (text compared without regard to case), and the line is ticked.
    void upgradeAddsMissingColumn_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("compared");
        QTest::newRow("flag") << 45 << "alter table BM_KH add QF bit" << "QF" << "1" << "1";
        QTest::newRow("text") << 25 << "alter table bm_KH add QTDH varchar(100)" << "QTDH" << "Abc" << "aBC";
    }
    void upgradeAddsMissingColumn()
    {
        QFETCH(int, line);
        QFETCH(QString, text);
        QFETCH(QString, column);
        QFETCH(QString, stored);
        QFETCH(QString, compared);
        Database &d = db();
        // Dropping the column first makes the database look older, so the script line must take
        // effect and be ticked.
        d.exec(QStringLiteral("alter table BM_KH drop column %1").arg(column));
        const QVector<bool> ticks = UpgradeScript::run(d);
        QCOMPARE(UpgradeScript::lines().at(line).text, text);
        QVERIFY(ticks.at(line));
        QVERIFY(d.columns(QStringLiteral("BM_KH")).contains(column, Qt::CaseInsensitive));
        d.execute(QStringLiteral("update BM_KH set %1=? where BM='999'").arg(column), {stored});
        QVERIFY(d.exists(QStringLiteral("select 1 from BM_KH where %1=? and BM='999'").arg(column), {compared}));
    }

    void password_data()
    {
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<Result>("result");
        QTest::addColumn<QString>("stored");
        QTest::newRow("changed") << "735" << "abc" << "abc" << Result::Changed << "abc";
        QTest::newRow("wrong old") << "736" << "abc" << "abc" << Result::WrongOldPassword << "735";
        // '735 ' with a trailing space is refused, so the old password is compared untrimmed.
        QTest::newRow("old compared exactly") << "735 " << "abc" << "abc" << Result::WrongOldPassword << "735";
        QTest::newRow("empty new") << "735" << "" << "" << Result::EmptyNew << "735";
        QTest::newRow("mismatch") << "735" << "abc" << "abd" << Result::Mismatch << "735";
    }
    // Settings holds 735 as the login password. Only BM_YG.MM for 853 changes, and only on
    // Result::Changed; the setting reads 735 afterwards in every row.
    void password()
    {
        QFETCH(QString, old);
        QFETCH(QString, fresh);
        QFETCH(QString, repeat);
        QFETCH(Result, result);
        QFETCH(QString, stored);
        Database &d = db();
        Settings::setValue(Settings::LoginPassword, QStringLiteral("735"));
        QCOMPARE(PasswordChange::change(d, QStringLiteral("853"), old, fresh, repeat), result);
        QCOMPARE(d.scalar(QStringLiteral("select MM from BM_YG where BM='853'")).toString(), stored);
        QCOMPARE(Settings::value(Settings::LoginPassword), QStringLiteral("735"));
    }

    void classify_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<SqlConsole::Kind>("kind");
        QTest::newRow("expression") << "1+2" << SqlConsole::Kind::Expression;
        QTest::newRow("query") << "select * from bm_yg" << SqlConsole::Kind::Query;
        // A select whose quoted value holds the word update is expected to be a Command.
        // commandsAndErrors shows that such a select then runs with 操作成功！ and lists no rows.
        QTest::newRow("word in a quoted value") << "select * from bm_yg where MC='update'" << SqlConsole::Kind::Command;
        QTest::newRow("command") << "delete from bm_xm" << SqlConsole::Kind::Command;
    }
    void classify()
    {
        QFETCH(QString, text);
        QFETCH(SqlConsole::Kind, kind);
        QCOMPARE(SqlConsole::classify(text), kind);
    }

    void expressions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
        QTest::newRow("sum") << "1+2" << "=3";
        QTest::newRow("division keeps fractions") << "7/2" << "=3.5";
        QTest::newRow("decimals") << "0.1+0.2" << "=0.3";
        QTest::newRow("text stays") << "'a1'||'b2'" << "=a1b2";
    }
    // With the third argument true, the output starts with an empty line; otherwise it is the
    // echoed text followed by = and the value. The rows show that 7/2 keeps its fraction, that
    // 0.1+0.2 prints as 0.3 and that text joined with || stays text.
    void expressions()
    {
        QFETCH(QString, text);
        QFETCH(QString, value);
        const SqlConsole::Outcome first = SqlConsole::run(db(), text, false);
        QCOMPARE(first.lines, (QStringList{text, value}));
        QVERIFY(first.message.isEmpty());
        const SqlConsole::Outcome next = SqlConsole::run(db(), text, true);
        QCOMPARE(next.lines, (QStringList{QString(), text, value}));
    }

    void query()
    {
        Database &d = db();
        d.execute(QStringLiteral("insert into BM_XM (BM, MC, SZ) values ('01', '房租', 1), ('002', '水电费用', 1)"));
        const SqlConsole::Outcome out = SqlConsole::run(d, QStringLiteral("select BM, MC from BM_XM order by BM"), false);
        // Each column is padded to its widest entry, counted in characters, plus one space: BM is
        // 3 wide (002) and MC 4 wide (水电费用), giving 9-character lines and a rule of 9 '='. The
        // rows sort as text, so 002 comes before 01.
        QCOMPARE(out.lines, (QStringList{"BM  MC   ", "=========", "002 水电费用 ", "01  房租   "}));
        // "select *" shows the table's own columns, as the schema spells them.
        const SqlConsole::Outcome all = SqlConsole::run(d, QStringLiteral("select * from BM_XM where BM='01'"), false);
        QCOMPARE(all.lines.value(0).simplified(), QStringLiteral("BM MC SZ"));
        // A query that finds no rows gives this message instead of lines.
        QCOMPARE(SqlConsole::run(d, QStringLiteral("select * from BM_XM where BM='x'"), false).message,
                 QStringLiteral("无符合条件的数据！"));
    }

    void commandsAndErrors()
    {
        Database &d = db();
        d.execute(QStringLiteral("insert into BM_XM (BM, MC) values ('01', 'update')"));
        const SqlConsole::Outcome command
            = SqlConsole::run(d, QStringLiteral("select * from BM_XM where MC='update'"), false);
        QCOMPARE(command.message, QStringLiteral("操作成功！"));
        QVERIFY(command.lines.isEmpty());
        QCOMPARE(SqlConsole::run(d, QStringLiteral("delete from BM_XM"), false).message, QStringLiteral("操作成功！"));
        QCOMPARE(d.scalar(QStringLiteral("select count(*) from BM_XM")).toInt(), 0);
        // An unknown table and a malformed expression both give 命令有误！; blank text gives neither
        // lines nor a message.
        QCOMPARE(SqlConsole::run(d, QStringLiteral("select * from nowhere"), false).message, QStringLiteral("命令有误！"));
        QCOMPARE(SqlConsole::run(d, QStringLiteral("1+"), true).message, QStringLiteral("命令有误！"));
        const SqlConsole::Outcome empty = SqlConsole::run(d, QStringLiteral("  "), true);
        QVERIFY(empty.lines.isEmpty() && empty.message.isEmpty());
    }

    // The console reaches the shop's database and nothing else: each statement that would attach
    // or write another file, load code or run a program is refused, saying what, and leaves no
    // file behind and the data as they were. %1 is a file of the test's own, %2 a marker that a
    // program run would make.
    void consoleStaysInTheShopDatabase_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("what");
        // Several statements end in a comment naming another verb (-- insert, -- select), and each
        // must be refused all the same.
        QTest::newRow("attach") << "file" << "attach '%1' as other -- insert" << "ATTACH";
        QTest::newRow("attach as a query") << "file" << "attach database '%1' as other -- select" << "ATTACH";
        // vacuum into is expected to be refused under the ATTACH label.
        QTest::newRow("vacuum into") << "file" << "vacuum into '%1' -- select" << "ATTACH";
        QTest::newRow("writable schema") << "file" << "pragma writable_schema=1 -- update" << "PRAGMA writable_schema";
        QTest::newRow("journal off") << "file" << "pragma journal_mode=off -- select" << "PRAGMA journal_mode";
        QTest::newRow("load extension") << "file" << "load_extension('%1')" << "load_extension";
        QTest::newRow("transaction left open") << "file" << "begin immediate -- select" << "BEGIN";
        QTest::newRow("copy to a file") << "server" << "copy (select * from bm_yg) to '%1'" << "COPY";
        QTest::newRow("copy from a program") << "server" << "copy bm_xm from program 'touch %2' -- insert" << "COPY";
        // A second statement after ';' must be found, even after a quoted '--' or after a comment
        // that holds ';'.
        QTest::newRow("second statement") << "server" << "select 1; copy bm_yg to '%1'" << "COPY";
        QTest::newRow("after quoted dashes") << "server" << "select '--'; copy bm_yg to '%1'" << "COPY";
        QTest::newRow("after a comment") << "server" << "select 1 /* ; */ ; /* x */ copy bm_yg to '%1'" << "COPY";
        // The do block builds its statement from pieces at run time and is refused as DO.
        QTest::newRow("do block") << "server" << "do $$ begin execute 'co' || 'py bm_yg to ''%1'''; end $$ -- select"
                                  << "DO";
        QTest::newRow("server file") << "server" << "pg_read_file('/etc/hostname')" << "pg_read_file";
        QTest::newRow("large object out") << "server" << "select lo_export(lo_from_bytea(0, 'x'), '%1')" << "lo_export";
        QTest::newRow("query as text") << "server" << "select query_to_xml('co' || 'py bm_yg to ''%1''', true, true, '')"
                                       << "query_to_xml";
        // The U& form is refused as such, whatever name it spells.
        QTest::newRow("escaped name") << "server" << "select U&\"pg\\005fread_file\"('/etc/hostname')" << "U&";
        QTest::newRow("function made") << "server"
                                       << "create function f() returns int language sql as 'select 1' -- select"
                                       << "CREATE FUNCTION";
    }
    // %1 and %2 become files under the test home; after the refusal neither may exist, and BM_XM
    // must keep its one row.
    void consoleStaysInTheShopDatabase()
    {
        QFETCH(QString, engine);
        QFETCH(QString, statement);
        QFETCH(QString, what);
        Database &d = db();
        if ((engine == QLatin1String("server")) != d.isServer())
            QSKIP("a statement of the other engine");
        d.execute(QStringLiteral("insert into BM_XM (BM, MC) values ('01', '房租')"));
        const QString target = m_home->file(QStringLiteral("out.mdb"));
        const QString marker = m_home->file(QStringLiteral("ran"));
        const SqlConsole::Outcome out = SqlConsole::run(d, statement.arg(target, marker), true);
        QCOMPARE(out.message, ConfinedStatements::refusalText(what));
        QVERIFY(out.lines.isEmpty());
        QVERIFY(!QFile::exists(target));
        QVERIFY(!QFile::exists(marker));
        QCOMPARE(d.transactionDepth(), 0);
        QCOMPARE(d.scalar(QStringLiteral("select count(*) from BM_XM")).toInt(), 1);
        // The program's own statements on the connection are not held back afterwards.
        if (!d.isServer()) {
            QCOMPARE(d.scalar(QStringLiteral("pragma journal_mode")).toString(), QStringLiteral("wal"));
            d.exec(QStringLiteral("vacuum into ?"), {target}).finish();
            QVERIFY(QFile::exists(target));
        }
        // And the console still does its work.
        QCOMPARE(SqlConsole::run(d, QStringLiteral("update BM_XM set MC='水电' where BM='01'"), false).message,
                 QStringLiteral("操作成功！"));
        // lines.value(2) is the first data row, after the header and the '=' rule.
        QCOMPARE(SqlConsole::run(d, QStringLiteral("select count(*) as n from BM_XM"), false).lines.value(2).trimmed(),
                 QStringLiteral("1"));
    }

    // Nothing typed in the console outlives it on the connection: a temporary table named as a
    // shop's table would take every later save of the program ("保存成功！", and the rows gone
    // when the program closes), a lock or a setting would hold other desktops, so each is
    // refused, saying what, and the program's next save reaches the shop's table.
    void consoleLeavesNothingOnTheConnection_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("what");
        // Rows marked both run on either engine; rows marked file or server run only on the
        // matching one.
        QTest::newRow("temp table") << "both" << "create temp table BM_XM as select * from BM_XM where 0" << "CREATE TEMP TABLE";
        QTest::newRow("temporary view") << "both" << "create temporary view BM_XM as select * from BM_XM where 1 = 0"
                                        << "CREATE TEMP VIEW";
        QTest::newRow("temp trigger") << "file" << "create temp trigger hide after insert on BM_XM begin delete from BM_XM; end"
                                      << "CREATE TEMP TRIGGER";
        QTest::newRow("table in temp") << "file" << "create table temp.BM_XM (BM text, MC text) -- insert" << "CREATE TEMP TABLE";
        QTest::newRow("local temporary") << "server" << "create local temporary table bm_xm (bm text) -- insert"
                                         << "CREATE TEMP TABLE";
        // A schema name written in double quotes must be caught as well.
        QTest::newRow("in pg_temp") << "server" << "create table \"pg_temp\".bm_xm (bm text) -- insert" << "pg_temp";
        QTest::newRow("select into temp") << "server" << "select * into temp table bm_xm from bm_xm where false" << "INTO TEMP";
        QTest::newRow("advisory lock") << "server" << "select pg_advisory_lock(1)" << "pg_advisory_lock";
        QTest::newRow("search path") << "server" << "select set_config('search_path', 'pg_temp, public', false)" << "set_config";
        QTest::newRow("other sessions") << "server" << "select pg_terminate_backend(pid) from pg_stat_activity where false"
                                        << "pg_terminate_backend";
        // The name is written in upper case here, and the refusal names it in lower case.
        QTest::newRow("cancel") << "server" << "select PG_CANCEL_BACKEND(0)" << "pg_cancel_backend";
    }
    // After the refusal, the connection must hold no temporary relations: on the server none in
    // pg_my_temp_schema() and no advisory lock of this backend, on the file engine nothing in
    // sqlite_temp_master.
    void consoleLeavesNothingOnTheConnection()
    {
        QFETCH(QString, engine);
        QFETCH(QString, statement);
        QFETCH(QString, what);
        Database &d = db();
        if (engine != QLatin1String("both") && (engine == QLatin1String("server")) != d.isServer())
            QSKIP("a statement of the other engine");
        d.execute(QStringLiteral("insert into BM_XM (BM, MC) values ('01', '房租')"));
        const SqlConsole::Outcome out = SqlConsole::run(d, statement, true);
        QCOMPARE(out.message, ConfinedStatements::refusalText(what));
        QVERIFY(out.lines.isEmpty());
        QCOMPARE(d.transactionDepth(), 0);
        if (d.isServer()) {
            QCOMPARE(d.scalar(QStringLiteral("select count(*) from pg_class where relnamespace = pg_my_temp_schema()")).toInt(), 0);
            QCOMPARE(d.scalar(QStringLiteral("select count(*) from pg_locks where locktype = 'advisory' and pid = pg_backend_pid()"))
                         .toInt(),
                     0);
        } else {
            QCOMPARE(d.scalar(QStringLiteral("select count(*) from sqlite_temp_master")).toInt(), 0);
        }
        // The program's next save goes into the shop's table, as another desktop sees it.
        d.execute(QStringLiteral("insert into BM_XM (BM, MC) values ('09', '罚款')"));
        // A second connection named other-desktop, opened through the test home, must see rows 01
        // and 09 and nothing else. This shows the insert reached the shared BM_XM, with no
        // temporary table standing in its place.
        Database other(QStringLiteral("other-desktop"));
        QVERIFY(m_home->openDatabase(other));
        QCOMPARE(other.scalar(QStringLiteral("select count(*) from BM_XM where BM in ('01', '09')")).toInt(), 2);
        QCOMPARE(other.scalar(QStringLiteral("select count(*) from BM_XM")).toInt(), 2);
    }
};

QTEST_GUILESS_MAIN(TestMaintenanceTools)
#include "tst_maintenancetools.moc"
