/*
 * Tests the bill-number generator: GetNextBillNo draws the next number for a document type, and
 * CommitBillNo confirms it once the document is saved, raising the serial kept in GG_XZ for each
 * employee, type and day. Each test slot gets a fresh TestHome logged in as employee 853, with the
 * clock frozen at Today. Helpers read and seed counter rows and write saved documents straight
 * into the type's tables, so tests can set up taken numbers. The same executable also runs as a
 * desk process when started with --desk, which lets concurrentDesks drive several programs against
 * one database and check that no number is handed out twice.
 */
#include "core/clock.h"
#include "core/numbering.h"
#include "core/paths.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"

#include <QCoreApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTest>

#include <cstdio>

namespace {

// Frozen time set by init; its date supplies the yyyyMMdd prefix that starts every expected number
// below.
const QDateTime Today(QDate(2024, 3, 5), QTime(10, 0));

// Reads the stored serial for one employee, type and day; day defaults to Today's yyyyMMdd form.
// It returns -1 when there is no row, which keeps "never drawn" apart from 0, the value a first
// unconfirmed draw leaves.
int counter(TDM_CS &dm, const QString &user, const QString &type, const QString &day = QStringLiteral("20240305"))
{
    const QVariant v = dm.db().scalar(QStringLiteral("select DJSL from GG_XZ where YGBM=? and DJLX=? and RQ=?"),
                                      {user, type, day});
    return v.isValid() ? v.toInt() : -1; // -1: no row
}

// Deleting before inserting keeps at most one row per key, so a test can start from a known
// confirmed serial whatever was there before.
void setCounter(TDM_CS &dm, const QString &user, const QString &type, const QString &day, int serial)
{
    dm.db().execute(QStringLiteral("delete from GG_XZ where YGBM=? and DJLX=? and RQ=?"), {user, type, day});
    dm.db().execute(QStringLiteral("insert into GG_XZ (YGBM, DJLX, RQ, DJSL) values (?, ?, ?, ?)"),
                    {user, type, day, serial});
}

// Returns early when the code exists, so calling it twice for the same employee adds no second
// row.
void addEmployee(TDM_CS &dm, const QString &code)
{
    if (dm.db().exists(QStringLiteral("select 1 from BM_YG where BM=?"), {code}))
        return;
    dm.db().execute(QStringLiteral("insert into BM_YG (BM, MC, DLMC, MM) values (?, ?, ?, '')"),
                    {code, QStringLiteral("员工") + code, QStringLiteral("u") + code});
}

// One saved document: its header and, when the type has them, one line.
void saveDocument(TDM_CS &dm, const DocumentKind &kind, const QString &number, bool header = true, bool line = true)
{
    // Header and line are written independently so a test can model a partial save, e.g. lines
    // without a header; types with an empty lineTable only ever get the header.
    if (header)
        dm.db().execute(QStringLiteral("insert into %1 (ID) values (?)").arg(kind.headerTable), {number});
    if (line && !kind.lineTable.isEmpty())
        dm.db().execute(QStringLiteral("insert into %1 (ID) values (?)").arg(kind.lineTable), {number});
}

// A desk in another process: draws, saves and confirms `count` sales numbers as the document
// windows do, printing each number it saved.
int runDesk(const QStringList &args)
{
    // args: home user short count
    Paths::setProgramFolder(args.value(0));
    // args hold the home folder, employee code, short-mode flag and count, in that order, as
    // concurrentDesks passes them.
    TDM_CS dm;
    QString error;
    // The home's database, the file or the server its settings name (there is no file then).
    if (!TestHome::openDatabaseAt(args.value(0), dm.db(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    dm.CurrentUserCode = args.value(1);
    dm.ShortBillNoMode = args.value(2);
    // Only the line table name comes from the kind; the sales header table XSD_ZB is written by
    // name.
    const DocumentKind *sales = DocumentKinds::find(QStringLiteral("XSD"));
    for (int i = 0, n = args.value(3).toInt(); i < n; ++i) {
        // Each pass draws inside the save's transaction and confirms only after that transaction
        // commits, the order the document windows use; a number that is drawn but never confirmed
        // is drawn again.
        try {
            // The header has a unique ID: a number handed out twice fails here.
            Transaction save(dm.db());
            const QString number = dm.GetNextBillNo(QStringLiteral("XSD"));
            // An empty number means the generator refused, for example an over-long code or a
            // used-up day.
            if (number.isEmpty())
                return 3;
            dm.db().execute(QStringLiteral("insert into XSD_ZB (ID, ZDR) values (?, ?)"), {number, dm.CurrentUserCode});
            dm.db().execute(QStringLiteral("insert into %1 (ID, SPBM) values (?, '1')").arg(sales->lineTable), {number});
            save.commit();
            dm.CommitBillNo(QStringLiteral("XSD"), number);
            // Flushing after each line means every saved number reaches the parent's pipe even if
            // the desk ends later on an error.
            std::printf("%s\n", qPrintable(number));
            std::fflush(stdout);
        } catch (const DbError &e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.text()));
            return 1;
        }
    }
    return 0;
}

} // namespace

// QTest runs each private slot as a test, calling init before it and cleanup after it, so every
// test starts with a new home and a frozen clock.
class TestNumbering : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    // Points into the object m_home owns; valid only between init and cleanup.
    TDM_CS *m_dm = nullptr;

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_home->loginAs(QStringLiteral("853"));
        m_dm = &m_home->dm();
        Clock::set(Today);
    }
    void cleanup()
    {
        // Cleared before the home is destroyed so the pointer never outlives the object it refers
        // to.
        m_dm = nullptr;
        m_home.reset();
    }

    // Trace: the first draw creates today's row at 0 and yields serial 00001; an unconfirmed draw
    // repeats it; confirming raises the row to 1, so the next draw is 00002, while RKD has its own
    // count and starts at 00001.
    void firstDrawOfTheDay()
    {
        ScriptedResponder answers;
        QCOMPARE(m_dm->GetNextBillNo(QStringLiteral("XSD")), QStringLiteral("2024030585300001"));
        QCOMPARE(counter(*m_dm, "853", "XSD"), 0);
        // Not confirmed yet: the same number again.
        QCOMPARE(m_dm->GetNextBillNo(QStringLiteral("XSD")), QStringLiteral("2024030585300001"));
        QVERIFY(m_dm->CommitBillNo(QStringLiteral("XSD"), QStringLiteral("2024030585300001")));
        QCOMPARE(counter(*m_dm, "853", "XSD"), 1);
        QCOMPARE(m_dm->GetNextBillNo(QStringLiteral("XSD")), QStringLiteral("2024030585300002"));
        // Each type counts on its own.
        QCOMPARE(m_dm->GetNextBillNo(QStringLiteral("RKD")), QStringLiteral("2024030585300001"));
        QVERIFY(answers.messages().isEmpty());
    }

    // Drawing XSD today replaces the employee's XSD row from an earlier day, so one row remains
    // and it is today's at 0, while the earlier-day RKD row keeps its 3.
    void previousDayRowReplaced()
    {
        setCounter(*m_dm, "853", "XSD", "20240304", 7);
        setCounter(*m_dm, "853", "RKD", "20240304", 3);
        QCOMPARE(m_dm->GetNextBillNo(QStringLiteral("XSD")), QStringLiteral("2024030585300001"));
        QCOMPARE(m_dm->db().scalar(QStringLiteral("select count(*) from GG_XZ where YGBM='853' and DJLX='XSD'")).toInt(), 1);
        QCOMPARE(counter(*m_dm, "853", "XSD"), 0);
        QCOMPARE(counter(*m_dm, "853", "RKD", "20240304"), 3); // other types keep theirs
    }

    // A number drawn at 23:59 the day before is refused on confirmation today because its date
    // prefix is not today's; yesterday's row stays at 0 and today still begins at 00001.
    void drawnYesterdayCommittedToday()
    {
        Clock::set(QDateTime(QDate(2024, 3, 4), QTime(23, 59)));
        const QString number = m_dm->GetNextBillNo(QStringLiteral("XSD"));
        QCOMPARE(number, QStringLiteral("2024030485300001"));
        Clock::set(Today);
        QVERIFY(!m_dm->CommitBillNo(QStringLiteral("XSD"), number));
        QCOMPARE(counter(*m_dm, "853", "XSD", "20240304"), 0);
        QCOMPARE(m_dm->GetNextBillNo(QStringLiteral("XSD")), QStringLiteral("2024030585300001"));
    }

    void formats_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("shortMode");
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("capacity");
        // Full mode is date, code, five-digit serial: 8+3+5 = 16 characters for 853 and 8+1+5 = 14
        // for code 7, both with capacity 99999.
        QTest::newRow("3 characters") << "853" << "F" << "2024030585300001" << 99999;
        // Short mode leaves the code out and the serial width varies with the code length: 853
        // gives four digits (capacity 9999), code 7 gives two (99), and code 1234 gives five
        // (99999).
        QTest::newRow("3 characters, short") << "853" << "T" << "202403050001" << 9999;
        QTest::newRow("1 character") << "7" << "F" << "20240305700001" << 99999;
        QTest::newRow("1 character, short") << "7" << "T" << "2024030501" << 99;
        QTest::newRow("4 characters, short") << "1234" << "T" << "2024030500001" << 99999;
        // A seven-character code in short mode keeps only its last three characters, efg, before a
        // five-digit serial, again 16 characters in all.
        QTest::newRow("7 characters, short") << "abcdefg" << "T" << "20240305efg00001" << 99999;
    }
    void formats()
    {
        QFETCH(QString, user);
        QFETCH(QString, shortMode);
        QFETCH(QString, first);
        QFETCH(int, capacity);
        ScriptedResponder answers;
        addEmployee(*m_dm, user);
        m_dm->CurrentUserCode = user;
        m_dm->ShortBillNoMode = shortMode;
        QCOMPARE(m_dm->GetNextBillNo(QStringLiteral("SKD")), first);
        QVERIFY(m_dm->CommitBillNo(QStringLiteral("SKD"), first));
        QCOMPARE(counter(*m_dm, user, "SKD"), 1);
        const BillNumbering numbering(m_dm->db(), user, shortMode == QLatin1String("T"));
        QCOMPARE(numbering.capacity(), capacity);
        // Round trip at the top serial: formatting the capacity and parsing it back must return
        // the capacity, e.g. 99999 for 853 in full mode.
        QCOMPARE(numbering.serialOf(numbering.format(Today.date(), capacity), Today.date()), capacity);
        QVERIFY(answers.messages().isEmpty());
    }

    void codeTooLongIsRefused_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("shortMode");
        QTest::newRow("4 characters") << "1234" << "F";
        QTest::newRow("8 characters, short") << "12345678" << "T";
    }
    // Full mode with code 1234 would need 8+4+5 = 17 characters, over the 16 the message names; a
    // refused draw shows exactly one message and writes no counter row.
    void codeTooLongIsRefused()
    {
        QFETCH(QString, user);
        QFETCH(QString, shortMode);
        ScriptedResponder answers;
        addEmployee(*m_dm, user);
        m_dm->CurrentUserCode = user;
        m_dm->ShortBillNoMode = shortMode;
        QCOMPARE(m_dm->GetNextBillNo(QStringLiteral("XSD")), QString());
        QCOMPARE(answers.texts(),
                 QStringList{QStringLiteral("员工编码“%1”太长，单号将超过16个字符，无法生成单号！请修改员工编码。").arg(user)});
        QCOMPARE(m_dm->db().scalar(QStringLiteral("select count(*) from GG_XZ")).toInt(), 0);
    }

    // Whatever number a save confirms, the counter only rises, and only for a well-formed
    // number of today and of this employee.
    void commitOnlyRaises_data()
    {
        QTest::addColumn<QString>("shortMode");
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("expected");
        QTest::newRow("next") << "F" << "2024030585300006" << 6;
        QTest::newRow("typed higher") << "F" << "2024030585300040" << 40;
        QTest::newRow("older number") << "F" << "2024030585300003" << 5;
        QTest::newRow("same") << "F" << "2024030585300005" << 5;
        QTest::newRow("letters") << "F" << "20240305853000a9" << 5;
        QTest::newRow("injection") << "F" << "2024030585300;09" << 5;
        QTest::newRow("too short") << "F" << "202403058530009" << 5;
        QTest::newRow("other employee") << "F" << "2024030585400009" << 5;
        QTest::newRow("other day") << "F" << "2024030485300009" << 5;
        QTest::newRow("zero serial") << "F" << "2024030585300000" << 5;
        QTest::newRow("empty") << "F" << "" << 5;
        QTest::newRow("short") << "T" << "202403050009" << 9;
        QTest::newRow("short, lower") << "T" << "202403050002" << 5;
        QTest::newRow("short mode, full number") << "T" << "2024030585300008" << 8;
        QTest::newRow("short, letters") << "T" << "20240305000x" << 5;
    }
    // Every row seeds the counter at 5, so expected 5 means the number was rejected, and
    // CommitBillNo returns true exactly when the counter changed. The "short mode, full number"
    // row shows that in short mode a full-format number of this employee is also accepted.
    void commitOnlyRaises()
    {
        QFETCH(QString, shortMode);
        QFETCH(QString, number);
        QFETCH(int, expected);
        ScriptedResponder answers;
        m_dm->ShortBillNoMode = shortMode;
        setCounter(*m_dm, "853", "XSD", "20240305", 5);
        QCOMPARE(m_dm->CommitBillNo(QStringLiteral("XSD"), number), expected != 5);
        QCOMPARE(counter(*m_dm, "853", "XSD"), expected);
        QVERIFY(answers.messages().isEmpty());
    }

    void existingNumbersAreSkipped_data()
    {
        QTest::addColumn<QString>("type");
        for (const DocumentKind &t : DocumentKinds::all())
            QTest::newRow(qPrintable(t.typeCode)) << t.typeCode;
    }
    // With a line table, 00001 (header only), 00002 (lines only) and 00004 are all skipped, so the
    // draw is 00003 and after confirming it the next is 00005. Without a line table the lines-only
    // save writes nothing, so 00002 is free and 00003 follows it.
    void existingNumbersAreSkipped()
    {
        QFETCH(QString, type);
        const DocumentKind *t = DocumentKinds::find(type);
        QVERIFY(t);
        // 1 has a header, 2 only lines (a save that wrote lines first), 4 both; the counter
        // knows none of them.
        saveDocument(*m_dm, *t, QStringLiteral("2024030585300001"), true, false);
        saveDocument(*m_dm, *t, QStringLiteral("2024030585300002"), false, true);
        saveDocument(*m_dm, *t, QStringLiteral("2024030585300004"));
        const QString expected = t->lineTable.isEmpty() ? QStringLiteral("2024030585300002")
                                                    : QStringLiteral("2024030585300003");
        QCOMPARE(m_dm->GetNextBillNo(type), expected);
        QVERIFY(m_dm->CommitBillNo(type, expected));
        const QString after = t->lineTable.isEmpty() ? QStringLiteral("2024030585300003")
                                                 : QStringLiteral("2024030585300005");
        QCOMPARE(m_dm->GetNextBillNo(type), after);
        // Numbers of another type do not count.
        const DocumentKind *other = DocumentKinds::find(type == QLatin1String("XSD") ? "XTD" : "XSD");
        QCOMPARE(m_dm->GetNextBillNo(other->typeCode), QStringLiteral("2024030585300001"));
    }

    // In short mode the employee code is not in the number: employees share numbers.
    void shortNumbersOfOtherEmployeesAreSkipped()
    {
        ScriptedResponder answers;
        addEmployee(*m_dm, QStringLiteral("854"));
        m_dm->ShortBillNoMode = QStringLiteral("T");
        const QString mine = m_dm->GetNextBillNo(QStringLiteral("XSD"));
        QCOMPARE(mine, QStringLiteral("202403050001"));
        saveDocument(*m_dm, *DocumentKinds::find(QStringLiteral("XSD")), mine);
        QVERIFY(m_dm->CommitBillNo(QStringLiteral("XSD"), mine));

        m_dm->CurrentUserCode = QStringLiteral("854");
        // 854's draw skips 0001 because 853 saved it in the shared XSD tables, even though 854's
        // own counter row is new.
        QCOMPARE(m_dm->GetNextBillNo(QStringLiteral("XSD")), QStringLiteral("202403050002"));
        QVERIFY(answers.messages().isEmpty());
    }

    void exhaustion_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("caption"); // its window's, in the message
        QTest::addColumn<QString>("shortMode");
        QTest::addColumn<int>("last");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("lastNumber"); // the last number given, then none
        // The counter is seeded one below capacity, so the next draw is the last serial, 99999 in
        // full mode or 9999 in short mode.
        QTest::newRow("full") << "XSD" << "销售出库单" << "F" << 99998 << QStringList{} << "2024030585399999";
        QTest::newRow("short") << "XSD" << "销售出库单" << "T" << 9998 << QStringList{} << "202403059999";
        // Seeded at 99996 with 99998 and 99999 already saved, the last number given is 99997 and
        // nothing is left after it.
        QTest::newRow("full, end taken") << "XSD" << "销售出库单" << "F" << 99996
                                         << QStringList{"2024030585399998", "2024030585399999"}
                                         << "2024030585399997";
        QTest::newRow("other income") << "SRD" << "其它收入单" << "F" << 99998 << QStringList{} << "2024030585399999";
        QTest::newRow("recharge") << "CZD" << "客户充值单" << "T" << 9998 << QStringList{} << "202403059999";
        QTest::newRow("points exchange") << "DJFD" << "兑换积分单" << "F" << 99998 << QStringList{}
                                         << "2024030585399999";
    }
    void exhaustion()
    {
        QFETCH(QString, type);
        QFETCH(QString, caption);
        QFETCH(QString, shortMode);
        QFETCH(int, last);
        QFETCH(QStringList, taken);
        QFETCH(QString, lastNumber);
        ScriptedResponder answers;
        m_dm->ShortBillNoMode = shortMode;
        setCounter(*m_dm, "853", type, "20240305", last);
        for (const QString &n : taken)
            saveDocument(*m_dm, *DocumentKinds::find(type), n);
        QCOMPARE(m_dm->GetNextBillNo(type), lastNumber);
        QVERIFY(m_dm->CommitBillNo(type, lastNumber));
        QVERIFY(answers.messages().isEmpty());

        // Once the day is used up, a draw returns empty and shows one Warning naming the window
        // caption and the capacity.
        QCOMPARE(m_dm->GetNextBillNo(type), QString());
        QCOMPARE(answers.messages().size(), 1);
        QCOMPARE(answers.messages().first().icon, Messages::Icon::Warning);
        // Capacity follows the mode for employee 853: four-digit serials in short mode, five in
        // full.
        const int capacity = shortMode == QLatin1String("T") ? 9999 : 99999;
        QCOMPARE(answers.lastText(), QStringLiteral("今天的%1单号已用完（最多%2张），无法生成新单号！").arg(caption).arg(capacity));
        // Nothing wrapped round to 00000 or 00001.
        QCOMPARE(counter(*m_dm, "853", type), lastNumber.right(QString::number(capacity).size()).toInt());
    }

    void unknownType()
    {
        ScriptedResponder answers;
        QCOMPARE(m_dm->GetNextBillNo(QStringLiteral("ABC")), QString());
        QCOMPARE(answers.texts(), QStringList{QStringLiteral("未知的单据类型“ABC”，无法生成单号！")});
        QVERIFY(!m_dm->CommitBillNo(QStringLiteral("ABC"), QStringLiteral("2024030585300001")));
    }

    // Desks in separate programs draw, save and confirm on one database at once: the file, or
    // the server where every writer waits for the others' lock.
    void concurrentDesks_data()
    {
        QTest::addColumn<QStringList>("users");
        QTest::addColumn<QString>("shortMode");
        QTest::newRow("one employee, two programs") << QStringList{"853", "853"} << "F";
        // In short mode the three employees share one sequence, so uniqueness also holds across
        // employees.
        QTest::newRow("three employees, short numbers") << QStringList{"853", "854", "855"} << "T";
    }
    void concurrentDesks()
    {
        QFETCH(QStringList, users);
        QFETCH(QString, shortMode);
        // Two desks of 200 give 400 numbers, which still fits the 99999 full-mode capacity.
        const int perDesk = 200;
        addEmployee(*m_dm, QStringLiteral("854"));
        addEmployee(*m_dm, QStringLiteral("855"));
        // The desks run on the real clock.
        Clock::set(QDateTime());

        std::vector<std::unique_ptr<QProcess>> desks;
        // The guard kills any desk still running when the test returns early, for example on a
        // failed QVERIFY, so no child outlives the test.
        const auto stopAll = qScopeGuard([&desks] {
            for (auto &p : desks) {
                p->kill();
                p->waitForFinished(5000);
            }
        });
        for (const QString &user : users) {
            auto p = std::make_unique<QProcess>();
            // Each child is this same program with --desk and the home path, so it opens the same
            // database as the parent.
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--desk"), m_home->path(), user, shortMode, QString::number(perDesk)});
            desks.push_back(std::move(p));
        }
        QStringList numbers;
        for (auto &p : desks) {
            QVERIFY(p->waitForFinished(120000));
            QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0,
                     p->readAllStandardError().constData());
            numbers += QString::fromLatin1(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        }
        const int total = perDesk * int(users.size());
        QCOMPARE(numbers.size(), total);
        // Equal list and set sizes prove no number was printed twice; the XSD_ZB row count then
        // proves every printed number was really saved.
        QCOMPARE(QSet<QString>(numbers.begin(), numbers.end()).size(), total);
        QCOMPARE(m_dm->db().scalar(QStringLiteral("select count(*) from XSD_ZB")).toInt(), total);

        const QString day = Clock::today().toString(QStringLiteral("yyyyMMdd"));
        // Only the first data row uses a single employee, and only there does one counter row
        // cover every number.
        if (users.count(users.first()) == users.size()) {
            // One counter row, confirmed up to the last number, with no serial left out.
            QCOMPARE(m_dm->db().scalar(QStringLiteral("select count(*) from GG_XZ")).toInt(), 1);
            QCOMPARE(counter(*m_dm, "853", "XSD", day), total);
            numbers.sort();
            QCOMPARE(numbers.first(), day + QStringLiteral("85300001"));
            // With 400 numbers confirmed and no gaps, the highest is serial 00400 padded to five
            // digits after the code.
            QCOMPARE(numbers.last(), day + QStringLiteral("853") + QString::number(total).rightJustified(5, u'0'));
        }
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // args.mid(2) drops the program path and the --desk flag, leaving the four desk arguments;
    // without the flag the executable runs the test class.
    if (args.value(1) == QLatin1String("--desk"))
        return runDesk(args.mid(2));
    TestNumbering test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_numbering.moc"
