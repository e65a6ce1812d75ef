/*
 * Tests the redemption document, in which a member exchanges points for points goods. Each test
 * gets a fresh test home from init, with a fixed clock, a logged-in employee, a member holding 100
 * total, 40 used and 60 remaining points, and two goods: A with stock 5 at 10 points and B with
 * stock 1 at 0.1 points. The tests build documents through the redemption helper, then check line
 * points, header totals, the responder's messages, stock and member points. Approval and
 * cancellation are checked against the database directly, including when the data is stale or a
 * write is made to fail.
 */
#include "core/clock.h"
#include "core/database.h"
#include "rules/members/redemptiondocument.h"
#include "tests/support/databasetext.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "tests/support/testfaults.h"

#include <QSqlRecord>
#include <QTest>

namespace {

const QString Member = QStringLiteral("0001");

// Returns the member's total, used and remaining points as doubles and the level as stored, so one
// QVariantList comparison checks all four. value(0) yields an empty record if the member row is
// missing.
QVariantList memberPoints(const Database &db)
{
    const QSqlRecord r = db.rows(QStringLiteral("select ZJF, DXJF, SYJF, JB from BM_KH where BM=?"), {Member}).value(0);
    return {r.value(0).toDouble(), r.value(1).toDouble(), r.value(2).toDouble(), r.value(3)};
}

double stock(const Database &db, const QString &goods)
{
    return db.scalar(QStringLiteral("select KCSL from BM_JFSP where BM=?"), {goods}).toDouble();
}

} // namespace

class TestRedemptionDocument : public QObject
{
    Q_OBJECT
private:
    // Recreated in every init and released in cleanup, so no test sees another test's rows or
    // login.
    std::unique_ptr<TestHome> m_home;
    // Collects the texts the document reports; texts() and lastText() are read after each step,
    // and clear() drops earlier ones.
    std::unique_ptr<ScriptedResponder> m_responder;
    Database &db() { return m_home->dm().db(); }

    // A new redemption of the member with one line per (goods, quantity).
    std::unique_ptr<RedemptionDocument> redemption(const QList<std::pair<QString, double>> &lines)
    {
        // If newDocument fails, the blank document is returned as is, and the caller's checks then
        // fail on its values.
        auto doc = std::make_unique<RedemptionDocument>(m_home->dm());
        if (!doc->newDocument())
            return doc;
        doc->setHeader(QStringLiteral("KHBM"), Member);
        doc->setHeader(QStringLiteral("KH"), QStringLiteral("张三"));
        for (const auto &[goods, quantity] : lines) {
            // Appends at the end, so lines keep the order of the list.
            const int row = doc->lines().insertLine(doc->lines().count());
            doc->lines().setValue(row, QStringLiteral("SPBM"), goods);
            // An unknown or unreadable goods code drops the line again, as linePoints shows, so
            // the quantity is only set while the line still exists.
            if (doc->lines().rowOf(doc->lines().lineId(row)) >= 0)
                doc->lines().setValue(row, QStringLiteral("SL"), quantity);
        }
        return doc;
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        Clock::set(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
        db().execute(QStringLiteral("insert into BM_YG (BM, MC, DLMC, QXQT) values ('101', '张三', 'zs', 'QX-12')"));
        m_home->loginAs(QStringLiteral("101"));
        m_responder = std::make_unique<ScriptedResponder>();
        db().execute(QStringLiteral("insert into BM_KH (BM, MC, JB, ZJF, DXJF, SYJF) values (?, '张三', '银卡', 100, 40, 60)"),
                     {Member});
        db().execute(QStringLiteral("insert into BM_JFSP (BM, MC, DW, KCSL, JF) values "
                                    "('A', '杯子', '个', 5, 10), ('B', '毛巾', '条', 1, 0.1)"));
    }
    void cleanup()
    {
        // The responder goes before the home that its documents report through, and the clock
        // override is cleared last.
        m_responder.reset();
        m_home.reset();
        Clock::set({});
    }

    // A line's points are unit points times quantity, and the header sums them: A at 3 gives 30
    // and B at 3 gives 0.3, so BCJF is 30.3 and ZSL is 3 + 3 = 6.
    void linePoints()
    {
        auto doc = redemption({{QStringLiteral("A"), 1}});
        QCOMPARE(doc->lines().value(0, QStringLiteral("JF")).toDouble(), 10.0);
        for (double q : {2.0, 3.0}) {
            doc->lines().setValue(0, QStringLiteral("SL"), q);
            QCOMPARE(doc->lines().value(0, QStringLiteral("JF")).toDouble(), 10.0 * q);
        }
        doc->lines().insertLine(1);
        doc->lines().setValue(1, QStringLiteral("SPBM"), QStringLiteral("B"));
        doc->lines().setValue(1, QStringLiteral("SL"), 3.0);
        // 0.1 × 3 is exactly 0.3 here.
        QCOMPARE(doc->lines().value(1, QStringLiteral("JF")).toDouble(), 0.3);
        QCOMPARE(doc->header(QStringLiteral("BCJF")).toDouble(), 30.3);
        QCOMPARE(doc->header(QStringLiteral("ZSL")).toDouble(), 6.0);
        doc->lines().insertLine(2);
        doc->lines().setValue(2, QStringLiteral("SPBM"), QStringLiteral("ZZ"));
        // The unknown code is reported and its line removed, so the count stays 2.
        QCOMPARE(m_responder->lastText(), QStringLiteral("您输入的编码不存！"));
        QCOMPARE(doc->lines().count(), 2);

        // Points goods that cannot be read are a failure, not an unknown code.
        m_responder->clear();
        {
            // Reads of BM_KH's goods table fail only while this guard lives, so the closing brace
            // ends the fault before the checks.
            TestFaults::FailedReads broken(QStringLiteral("BM_JFSP"), QStringLiteral("磁盘I/O错误"));
            const int row = doc->lines().insertLine(2);
            doc->lines().setValue(row, QStringLiteral("SPBM"), QStringLiteral("A"));
        }
        QCOMPARE(m_responder->texts(), QStringList{QStringLiteral("读取数据失败！磁盘I/O错误")});
        // The failed read also drops the new line and leaves the total unchanged.
        QCOMPARE(doc->lines().count(), 2);
        QCOMPARE(doc->header(QStringLiteral("BCJF")).toDouble(), 30.3);
    }

    // A line's quantity is above 0: a typed 0, minus or empty quantity is refused and the line
    // keeps its quantity and points.
    void typedQuantityAboveZero_data()
    {
        QTest::addColumn<QVariant>("typed");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("message");
        const QString refused = QStringLiteral("请输入正确的数量！");
        QTest::newRow("minus one") << QVariant(-1.0) << 2.0 << refused;
        QTest::newRow("zero") << QVariant(0.0) << 2.0 << refused;
        QTest::newRow("emptied") << QVariant() << 2.0 << refused;
        QTest::newRow("minus as text") << QVariant(QStringLiteral("-3")) << 2.0 << refused;
        // 0.5 is above 0 and is accepted without any message, giving 5 points per line and in
        // total.
        QTest::newRow("a fraction") << QVariant(0.5) << 0.5 << "";
    }
    void typedQuantityAboveZero()
    {
        QFETCH(QVariant, typed);
        QFETCH(double, quantity);
        QFETCH(QString, message);
        auto doc = redemption({{QStringLiteral("A"), 2}});
        m_responder->clear();
        doc->lines().setValue(0, QStringLiteral("SL"), typed);
        QCOMPARE(m_responder->texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(doc->lines().value(0, QStringLiteral("SL")).toDouble(), quantity);
        QCOMPARE(doc->lines().value(0, QStringLiteral("JF")).toDouble(), 10.0 * quantity);
        QCOMPARE(doc->header(QStringLiteral("BCJF")).toDouble(), 10.0 * quantity);
    }

    // The points go with the quantity: when the points goods cannot be read, the line keeps its
    // quantity and points, and the total stays.
    void quantityKeptWhenPointsCannotBeCounted()
    {
        auto doc = redemption({{QStringLiteral("A"), 2}});
        const QVariantMap line = doc->lines().line(0);
        m_responder->clear();
        {
            TestFaults::FailedReads broken(QStringLiteral("BM_JFSP"), QStringLiteral("磁盘I/O错误"));
            // setValue returns false and leaves the whole line map, including SL and JF, as it was
            // before.
            QVERIFY(!doc->lines().setValue(0, QStringLiteral("SL"), 3.0));
        }
        QCOMPARE(m_responder->texts(), QStringList{QStringLiteral("读取数据失败！磁盘I/O错误")});
        QCOMPARE(doc->lines().line(0), line);
        QCOMPARE(doc->header(QStringLiteral("BCJF")).toDouble(), 20.0);
    }

    // Whatever stored the lines, the approval refuses a quantity at or below 0 (which would hand
    // points back and put goods into stock) and negative points, inside its transaction.
    void approvalRefusesLinesThatGiveBack_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        // The save before the approval refuses negative points on the stored line, naming it.
        QTest::newRow("minus one") << "SL = -1, JF = -10" << "保存失败！第1行（A）：积分不能小于0！";
        QTest::newRow("zero") << "SL = 0, JF = 0" << "请输入正确的数量！";
        QTest::newRow("negative points") << "JF = -30" << "保存失败！第1行（A）：积分不能小于0！";
    }
    void approvalRefusesLinesThatGiveBack()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        // The line is saved correctly first, then changed underneath the document by direct SQL,
        // and the header totals are recomputed to match, so only the approval's own checks can
        // refuse it.
        auto doc = redemption({{QStringLiteral("A"), 1}});
        QVERIFY(doc->save());
        db().execute(QStringLiteral("update DJF_MX set %1 where ID=?").arg(change), {doc->number()});
        db().execute(QStringLiteral("update DJF_ZB set BCJF = (select sum(JF) from DJF_MX where ID=?), "
                                    "ZSL = (select sum(SL) from DJF_MX where ID=?) where ID=?"),
                     {doc->number(), doc->number(), doc->number()});
        // A freshly loaded document carries the bad stored lines, unlike doc, which still holds
        // the valid ones.
        RedemptionDocument stale(m_home->dm());
        QVERIFY(stale.load(doc->number()));
        m_responder->clear();
        const QString before = DatabaseText::read(db());
        QVERIFY(!stale.setApproved(true));
        QCOMPARE(m_responder->texts(), QStringList{message});
        // The full database text is unchanged, so the refusal rolled back everything inside the
        // approval.
        QCOMPARE(DatabaseText::read(db()), before);
    }

    void approvalAndCancel_data()
    {
        QTest::addColumn<QStringList>("goods");
        QTest::addColumn<QList<double>>("quantities");
        QTest::addColumn<double>("stockA");
        QTest::addColumn<double>("stockB");
        QTest::addColumn<double>("remaining");

        // 6 × 10 = 60 uses all 60 remaining points, and A's stock goes from 5 to -1; approval does
        // not stop stock from going below 0 here.
        QTest::newRow("exactly the points") << QStringList{"A"} << QList<double>{6} << -1.0 << 1.0 << 0.0;
        // Points are 10 + 0.2 + 20 = 30.2, leaving 60 - 30.2 = 29.8. A takes 1 + 2 = 3 from stock,
        // leaving 2, and B takes 2, leaving -1.
        QTest::newRow("goods on two lines") << QStringList{"A", "B", "A"} << QList<double>{1, 2, 2} << 2.0 << -1.0
                                            << 29.8;
    }
    void approvalAndCancel()
    {
        QFETCH(QStringList, goods);
        QFETCH(QList<double>, quantities);
        QList<std::pair<QString, double>> lines;
        for (int i = 0; i < goods.size(); ++i)
            lines.append({goods.at(i), quantities.at(i)});
        auto doc = redemption(lines);
        QVERIFY(doc->setApproved(true));
        QCOMPARE(m_responder->lastText(), QStringLiteral("审核通过成功！"));
        QTEST(stock(db(), QStringLiteral("A")), "stockA");
        QTEST(stock(db(), QStringLiteral("B")), "stockB");
        QFETCH(double, remaining);
        // Total points and level stay.
        QCOMPARE(memberPoints(db()), (QVariantList{100.0, 100.0 - remaining, remaining, QStringLiteral("银卡")}));

        QVERIFY(doc->setApproved(false));
        QCOMPARE(m_responder->lastText(), QStringLiteral("取消审核成功！"));
        QCOMPARE(stock(db(), QStringLiteral("A")), 5.0);
        QCOMPARE(stock(db(), QStringLiteral("B")), 1.0);
        // Cancelling restores both stocks and all three point figures exactly.
        QCOMPARE(memberPoints(db()), (QVariantList{100.0, 40.0, 60.0, QStringLiteral("银卡")}));
    }

    void refusals()
    {
        // 60 + 0.1 = 60.1 points against 60 remaining.
        auto doc = redemption({{QStringLiteral("A"), 6}, {QStringLiteral("B"), 1}});
        // One tenth of a point more than the member has.
        QVERIFY(!doc->setApproved(true));
        QCOMPARE(m_responder->lastText(), QStringLiteral("可兑换积分不足以兑换本单商品！"));
        QCOMPARE(stock(db(), QStringLiteral("A")), 5.0);
        QCOMPARE(memberPoints(db()), (QVariantList{100.0, 40.0, 60.0, QStringLiteral("银卡")}));

        // The points are read inside the approval: a sale that just added points counts.
        db().execute(QStringLiteral("update BM_KH set ZJF = 101, SYJF = 61 where BM=?"), {Member});
        QVERIFY(doc->setApproved(true));
        // 61 - 60.1 leaves 0.9.
        QCOMPARE(memberPoints(db())[2].toDouble(), 0.9);

        // A second window that still shows it approved cannot cancel twice.
        auto stale = std::make_unique<RedemptionDocument>(m_home->dm());
        // Loaded while approved. doc's cancel then makes this copy stale, and its cancel must be
        // refused rather than returning stock and points a second time.
        stale->load(doc->number());
        QVERIFY(doc->setApproved(false));
        QVERIFY(!stale->setApproved(false));
        QCOMPARE(stock(db(), QStringLiteral("A")), 5.0);
        QCOMPARE(memberPoints(db())[2].toDouble(), 61.0);
    }

    void failedMemberStepTakesNoStock()
    {
        auto doc = redemption({{QStringLiteral("A"), 1}});
        // Makes the DXJF update on BM_KH fail, so the member step of the approval fails after
        // stock could already have been taken.
        TestFaults::refuse(db(), QStringLiteral("no_points"), QStringLiteral("BM_KH"), QStringLiteral("update of DXJF"),
                           QStringLiteral("locked"));
        QVERIFY(!doc->setApproved(true));
        QCOMPARE(m_responder->lastText(), QStringLiteral("审核通过失败！4"));
        // Stock is unchanged and SH is still F, so the stock step was undone together with the
        // failed member step.
        QCOMPARE(stock(db(), QStringLiteral("A")), 5.0);
        QCOMPARE(db().scalar(QStringLiteral("select SH from DJF_ZB")).toString(), QStringLiteral("F"));
    }
};

QTEST_GUILESS_MAIN(TestRedemptionDocument)
#include "tst_redemptiondocument.moc"
