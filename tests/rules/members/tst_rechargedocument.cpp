/*
 * Tests RechargeDocument, a recharge of member 0001 under number CZ202401010001. Its boxes are JE
 * (amount), ZS (gift) and ZSJF (gift points), and ZJE is kept as JE plus ZS. Approval adds ZJE to
 * the balance ZHYE and the points to ZJF and SYJF, and can raise the level through BM_KHJB.
 * Cancelling takes back what is stored, and stale windows cannot repeat either step. Refusals are
 * checked by the exact message the ScriptedResponder caught and by a DatabaseText snapshot that
 * must not change.
 */
#include "core/database.h"
#include "core/decimal.h"
#include "core/messages.h"
#include "rules/members/rechargedocument.h"
#include "tests/support/databasetext.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "tests/support/testfaults.h"

#include <QSqlRecord>
#include <QTest>

namespace {

const QString Member = QStringLiteral("0001");
const QString Number = QStringLiteral("CZ202401010001");

struct Figures
{
    // ZHYE, ZJF and SYJF of the member.
    double balance, total, remaining;
    QString level;
};

Figures figures(const Database &db)
{
    const QSqlRecord r = db.rows(QStringLiteral("select ZHYE, ZJF, SYJF, JB from BM_KH where BM=?"), {Member}).value(0);
    return {r.value(0).toDouble(), r.value(1).toDouble(), r.value(2).toDouble(), r.value(3).toString()};
}

QString storedFlag(const Database &db)
{
    // SH is "T" once approved and "F" after a cancel.
    return db.scalar(QStringLiteral("select SH from CZD_ZB where ID=?"), {Number}).toString();
}

} // namespace

class TestRechargeDocument : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    // Catches the messages the document shows so their text and caption can be compared.
    std::unique_ptr<ScriptedResponder> m_responder;
    Database &db() { return m_home->dm().db(); }

    // A new recharge of the member with the three boxes as typed.
    std::unique_ptr<RechargeDocument> typed(const QString &amount, const QString &gift, const QString &points)
    {
        // Loads the number first, then sets member and boxes, giving an unsaved recharge as typed
        // into a window.
        auto doc = std::make_unique<RechargeDocument>(m_home->dm());
        doc->load(Number);
        doc->setMemberCode(Member);
        doc->setNumberText(QStringLiteral("JE"), amount);
        doc->setNumberText(QStringLiteral("ZS"), gift);
        doc->setNumberText(QStringLiteral("ZSJF"), points);
        return doc;
    }
    // A second window on whatever is stored under the number, used to act on stale or stored
    // state.
    std::unique_ptr<RechargeDocument> opened()
    {
        auto doc = std::make_unique<RechargeDocument>(m_home->dm());
        doc->load(Number);
        return doc;
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_responder = std::make_unique<ScriptedResponder>();
        // 银卡 has QJF 100: approving 50 points on 80 gives 130 and the level becomes 银卡.
        db().execute(QStringLiteral("insert into BM_KHJB (BM, MC, ZK, QJF, ZJF) values ('01', '铜卡', 1, 0, 100), "
                                    "('02', '银卡', 0.95, 100, 0)"));
        // No user is logged in: a cancel that asked for the cancel right would be refused.
        db().execute(QStringLiteral("insert into BM_KH (BM, MC, JB, ZK, TSJ, ZJF, DXJF, SYJF, ZHYE) "
                                    "values (?, '张三', '铜卡', 1, 1, 80, 10, 70, 100.3)"),
                     {Member});
    }
    void cleanup()
    {
        m_responder.reset();
        m_home.reset();
    }

    // The member box's lookup: found, not there, or not readable, which is not "not there".
    void memberLookup_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("broken");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        // Only a found member fills member, with balance 100.3; the others leave it at 0.
        QTest::newRow("member") << Member << false << int(RuleOutcome::Kind::Done) << QString();
        QTest::newRow("no such member") << "0009" << false << int(RuleOutcome::Kind::Refused)
                                        << QStringLiteral("您所输入的编码不存在！");
        QTest::newRow("unreadable") << Member << true << int(RuleOutcome::Kind::Failed)
                                    << QStringLiteral("读取数据失败！磁盘I/O错误");
    }
    void memberLookup()
    {
        QFETCH(QString, code);
        QFETCH(bool, broken);
        QFETCH(int, kind);
        QFETCH(QString, text);
        RechargeDocument doc(m_home->dm());
        RechargeDocument::Member member;
        std::unique_ptr<TestFaults::FailedReads> fault;
        if (broken)
            fault = std::make_unique<TestFaults::FailedReads>(QStringLiteral("BM_KH"), QStringLiteral("磁盘I/O错误"));
        const RuleOutcome found = doc.findMember(code, &member);
        QCOMPARE(int(found.kind), kind);
        QCOMPARE(found.text, text);
        QCOMPARE(member.balance, found.isDone() ? 100.3 : 0.0);
    }

    void approvalAndCancel_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("gift");
        QTest::addColumn<QString>("points");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("balance");
        QTest::addColumn<double>("totalPoints");
        QTest::addColumn<double>("remaining");
        QTest::addColumn<QString>("level");

        // 100 + 20 = 120 is added to 100.3, giving 220.3. The 50 points give 80 + 50 = 130 total
        // and 70 + 50 = 120 remaining.
        QTest::newRow("amount, gift and points") << "100" << "20" << "50" << 120.0 << 220.3 << 130.0 << 120.0 << "银卡";
        QTest::newRow("gift only") << "" << "20" << "" << 20.0 << 120.3 << 80.0 << 70.0 << "铜卡";
        // Amounts keep cents, 0.1 + 0.2 = 0.3, giving 100.6. Only 10 of the 10.9 points are added:
        // 90 total and 80 remaining.
        QTest::newRow("whole points only") << "0.1" << "0.2" << "10.9" << 0.3 << 100.6 << 90.0 << 80.0 << "铜卡";
        QTest::newRow("full-width digits") << "５０" << "" << "" << 50.0 << 150.3 << 80.0 << 70.0 << "铜卡";
    }
    void approvalAndCancel()
    {
        QFETCH(QString, amount);
        QFETCH(QString, gift);
        QFETCH(QString, points);
        QFETCH(double, total);
        auto doc = typed(amount, gift, points);
        QVERIFY(doc->approve());
        QCOMPARE(m_responder->lastText(), QStringLiteral("审核成功！"));
        QCOMPARE(m_responder->messages().last().caption, QStringLiteral("提示"));
        QCOMPARE(storedFlag(db()), QStringLiteral("T"));
        QCOMPARE(db().scalar(QStringLiteral("select ZJE from CZD_ZB where ID=?"), {Number}).toDouble(), total);
        const Figures after = figures(db());
        QTEST(after.balance, "balance");
        QTEST(after.total, "totalPoints");
        QTEST(after.remaining, "remaining");
        QTEST(after.level, "level");

        // The cancel reverses what is stored, whatever another window shows.
        auto other = opened();
        // The approved recharge refuses edits in this window, so the cancel uses the stored
        // figures, not 999.
        QVERIFY(!other->setNumberText(QStringLiteral("JE"), QStringLiteral("999")));
        QVERIFY(other->setApproved(false));
        QCOMPARE(m_responder->lastText(), QStringLiteral("取消审核成功！"));
        QCOMPARE(storedFlag(db()), QStringLiteral("F"));
        const Figures back = figures(db());
        QCOMPARE(back.balance, 100.3);
        QCOMPARE(back.total, 80.0);
        QCOMPARE(back.remaining, 70.0);
        QCOMPARE(back.level, QStringLiteral("铜卡"));

        // A cancelled recharge is approvable again and credits again.
        QVERIFY(other->setApproved(true));
        QCOMPARE(figures(db()).balance, after.balance);
    }

    void totalFollowsBothBoxes()
    {
        auto doc = typed(QStringLiteral("100"), QString(), QString());
        // ZJE is recomputed on each box change: 100, then 100 + 20 = 120, then only 20.
        QCOMPARE(doc->header(QStringLiteral("ZJE")).toDouble(), 100.0);
        doc->setNumberText(QStringLiteral("ZS"), QStringLiteral("20"));
        QCOMPARE(doc->header(QStringLiteral("ZJE")).toDouble(), 120.0);
        // Emptying 金额 leaves only the gift, never the old sum.
        doc->setNumberText(QStringLiteral("JE"), QString());
        QCOMPARE(doc->header(QStringLiteral("ZJE")).toDouble(), 20.0);
        QVERIFY(doc->approve());
        QCOMPARE(figures(db()).balance, 120.3);
        // The emptied amount box is stored as 0.
        QCOMPARE(db().scalar(QStringLiteral("select JE from CZD_ZB where ID=?"), {Number}).toDouble(), 0.0);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("points");
        QTest::addColumn<QString>("message");

        QTest::newRow("no member") << "" << "100" << "" << "请输入姓名!";
        // Text with anything beyond a number is refused as an amount.
        QTest::newRow("amount not a number") << Member << "0,zjf=9999" << "" << "请输入正确的金额！";
        // Points text that is no number refuses the approval; the message is not checked here.
        QTest::newRow("points not a number") << Member << "100" << "5abc" << "";
        QTest::newRow("unknown member") << "9999" << "100" << "" << "审核失败！会员编码“9999”不存在！";
    }
    void refusals()
    {
        QFETCH(QString, member);
        QFETCH(QString, amount);
        QFETCH(QString, points);
        QFETCH(QString, message);
        auto doc = typed(amount, QString(), points);
        doc->setMemberCode(member);
        QVERIFY(!doc->approve());
        if (!message.isEmpty())
            QCOMPARE(m_responder->lastText(), message);
        QVERIFY(storedFlag(db()) != QLatin1String("T"));
        const Figures f = figures(db());
        QCOMPARE(f.balance, 100.3);
        QCOMPARE(f.total, 80.0);
        QCOMPARE(f.remaining, 70.0);
        // A bad text is never stored as text.
        const QVariant je = db().scalar(QStringLiteral("select JE from CZD_ZB where ID=?"), {Number});
        // JE is either not stored yet or stored as the number 100, never as the typed text.
        QVERIFY(je.isNull() || je.toDouble() == 100.0);
    }

    // Neither the balance nor the remaining points go below 0 through an approval: a negative
    // recharge pays back only what is there. Refusals say why and change nothing.
    void approvalKeepsTheAccountAtZeroOrAbove_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("gift");
        QTest::addColumn<QString>("points");
        QTest::addColumn<QString>("message"); // empty: approved
        QTest::addColumn<double>("balance");
        QTest::addColumn<double>("remaining");
        // 100.3 − 100 leaves 0.3, and the points stay at 70.
        QTest::newRow("pays back part") << "-100" << "" << "" << "" << 0.3 << 70.0;
        QTest::newRow("pays back all") << "-100.3" << "" << "" << "" << 0.0 << 70.0;
        // 100.31 is one cent more than the balance holds, so the approval is refused.
        QTest::newRow("beyond the balance") << "-100.31" << "" << "" << "审核失败！当前客户充值金额余额不足，不能扣减！"
                                            << 100.3 << 70.0;
        // The sum counts: −50 + −50.31 = −100.31, which is more than 100.3.
        QTest::newRow("with a gift below the balance") << "-50" << "-50.31" << ""
                                                       << "审核失败！当前客户充值金额余额不足，不能扣减！" << 100.3 << 70.0;
        // All 70 remaining points may be taken back, leaving 0.
        QTest::newRow("points taken back within") << "" << "" << "-70" << "" << 100.3 << 0.0;
        QTest::newRow("points beyond the remaining") << "" << "" << "-71" << "审核失败！当前客户剩余积分不足，不能扣减！"
                                                     << 100.3 << 70.0;
    }
    void approvalKeepsTheAccountAtZeroOrAbove()
    {
        QFETCH(QString, amount);
        QFETCH(QString, gift);
        QFETCH(QString, points);
        QFETCH(QString, message);
        // Every box filled: the approval's own save then writes nothing new.
        const auto filled = [](const QString &text) { return text.isEmpty() ? QStringLiteral("0") : text; };
        auto doc = typed(filled(amount), filled(gift), filled(points));
        // Saving first means a refused approval can be compared with an unchanged snapshot.
        QVERIFY(doc->save());
        m_responder->clear();
        // The full stored text from before the approval, compared again after a refusal.
        const QString before = DatabaseText::read(db());
        QCOMPARE(doc->approve(), message.isEmpty());
        QCOMPARE(m_responder->lastText(), message.isEmpty() ? QStringLiteral("审核成功！") : message);
        if (!message.isEmpty())
            QCOMPARE(DatabaseText::read(db()), before);
        QTEST(figures(db()).balance, "balance");
        QTEST(figures(db()).remaining, "remaining");
    }

    // A recharge whose value or gift points were spent since cannot be cancelled: the balance
    // holds less than its total. Nothing changes; once the balance holds it again, it cancels.
    void cancellationAfterSpending_data()
    {
        QTest::addColumn<QString>("spent"); // the member row as the till left it
        QTest::addColumn<QString>("message");
        // The approval added 120, so a balance of 119.99 cannot give it back.
        QTest::newRow("stored value spent") << "ZHYE = 119.99"
                                            << "取消审核失败！当前客户充值金额余额不足，该充值已被使用！";
        // It added 50 gift points; 49 remaining are not enough.
        QTest::newRow("gift points redeemed") << "DXJF = 71, SYJF = 49"
                                              << "取消审核失败！当前客户剩余积分不足，该充值赠送的积分已被使用！";
    }
    void cancellationAfterSpending()
    {
        QFETCH(QString, spent);
        QFETCH(QString, message);
        QVERIFY(typed(QStringLiteral("100"), QStringLiteral("20"), QStringLiteral("50"))->approve());
        QCOMPARE(figures(db()).balance, 220.3);
        QCOMPARE(figures(db()).remaining, 120.0);
        db().execute(QStringLiteral("update BM_KH set %1 where BM=?").arg(spent), {Member});
        auto doc = opened();
        m_responder->clear();
        const QString before = DatabaseText::read(db());
        QVERIFY(!doc->setApproved(false));
        QCOMPARE(m_responder->texts(), QStringList{message});
        QCOMPARE(DatabaseText::read(db()), before);
        QCOMPARE(storedFlag(db()), QStringLiteral("T"));
        // The exact amount left is enough.
        db().execute(QStringLiteral("update BM_KH set ZHYE = 120, DXJF = 80, SYJF = 50 where BM=?"), {Member});
        QVERIFY(opened()->setApproved(false));
        QCOMPARE(figures(db()).balance, 0.0);
        QCOMPARE(figures(db()).remaining, 0.0);
    }

    // 金额 and 赠送 have one sign: a 金额 handed out in cash beside a gift that keeps the balance
    // (or the other way) is refused by the save, and by the approval of a stored recharge, with
    // nothing written. 0 goes with either sign.
    void partsOfOneSign_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("gift");
        QTest::addColumn<bool>("stored"); // written so by another program, then approved
        QTest::addColumn<bool>("refused");
        QTest::addColumn<double>("balance");
        QTest::newRow("cash out, gift in") << "-100" << "100" << false << true << 100.3;
        QTest::newRow("cash in, gift out") << "100" << "-20" << false << true << 100.3;
        QTest::newRow("stored so") << "-100" << "100" << true << true << 100.3;
        // −50 + −20 = −70 from 100.3 leaves 30.3.
        QTest::newRow("both taken back") << "-50" << "-20" << false << false << 30.3;
        QTest::newRow("gift taken back alone") << "0" << "-20" << false << false << 80.3;
        QTest::newRow("both in") << "50" << "20" << true << false << 170.3;
    }
    void partsOfOneSign()
    {
        QFETCH(QString, amount);
        QFETCH(QString, gift);
        QFETCH(bool, stored);
        QFETCH(bool, refused);
        std::unique_ptr<RechargeDocument> doc;
        if (stored) {
            // A valid recharge is saved, then overwritten in the table the way another program
            // might write it, and reopened.
            QVERIFY(typed(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"))->save());
            db().execute(QStringLiteral("update CZD_ZB set JE = ?, ZS = ?, ZJE = ? where ID=?"),
                         {amount.toDouble(), gift.toDouble(), amount.toDouble() + gift.toDouble(), Number});
            doc = opened();
        } else {
            doc = typed(amount, gift, QStringLiteral("0"));
        }
        m_responder->clear();
        const QString before = DatabaseText::read(db());
        QCOMPARE(doc->approve(), !refused);
        if (refused) {
            // Exactly one message, the document's own text for opposite signs.
            QCOMPARE(m_responder->texts(), QStringList{RechargeDocument::OppositeSignsText});
            QCOMPARE(DatabaseText::read(db()), before);
        }
        QTEST(figures(db()).balance, "balance");
    }

    // Money is typed in cents: 金额 and 赠送 are kept rounded once (half up), the total and the
    // balance follow; a stored figure with a fraction of a cent is refused by the approval.
    void amountsAreWholeCents_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("gift");
        QTest::addColumn<double>("je");
        QTest::addColumn<double>("zs");
        QTest::addColumn<double>("balance");
        // 0.005 rounds half up to 0.01, so the balance becomes 100.31.
        QTest::newRow("half a cent up") << "0.005" << "" << 0.01 << 0.0 << 100.31;
        // 20.004 rounds to 20.00 and 0.006 to 0.01, so the total is 20.01 and the balance 120.31.
        QTest::newRow("below half a cent") << "20.004" << "0.006" << 20.0 << 0.01 << 120.31;
        // −0.005 rounds to −0.01, taking the balance to 100.29.
        QTest::newRow("negative") << "-0.005" << "" << -0.01 << 0.0 << 100.29;
    }
    void amountsAreWholeCents()
    {
        QFETCH(QString, amount);
        QFETCH(QString, gift);
        QFETCH(double, je);
        QFETCH(double, zs);
        auto doc = typed(amount, gift, QString());
        QCOMPARE(doc->header(QStringLiteral("JE")).toDouble(), je);
        QVERIFY(doc->approve());
        const QSqlRecord r = db().rows(QStringLiteral("select JE, ZS, ZJE from CZD_ZB where ID=?"), {Number}).value(0);
        QCOMPARE(r.value(0).toDouble(), je);
        QCOMPARE(r.value(1).toDouble(), zs);
        // The total is the rounded sum of the two rounded parts.
        QCOMPARE(r.value(2).toDouble(), Decimal::quantize(je + zs));
        QTEST(figures(db()).balance, "balance");
    }
    void storedFractionOfACentIsRefused()
    {
        auto doc = typed(QStringLiteral("10"), QString(), QString());
        QVERIFY(doc->save());
        // 10.005 holds a fraction of a cent that no typed box could produce.
        db().execute(QStringLiteral("update CZD_ZB set JE = 10.005, ZJE = 10.005 where ID=?"), {Number});
        auto stale = opened();
        m_responder->clear();
        const QString before = DatabaseText::read(db());
        // The approval of that stored figure is refused with the amount message, and nothing is
        // written.
        QVERIFY(!stale->setApproved(true));
        QCOMPARE(m_responder->texts(), QStringList{QStringLiteral("请输入正确的金额！")});
        QCOMPARE(DatabaseText::read(db()), before);
    }

    void staleWindowsChangeNothing()
    {
        QVERIFY(typed(QStringLiteral("100"), QStringLiteral("20"), QStringLiteral("50"))->approve());
        auto first = opened();
        auto second = opened();
        QVERIFY(first->setApproved(false));
        m_responder->clear();
        // The second window still shows it approved: its cancel must not take back twice.
        QVERIFY(!second->setApproved(false));
        // Only the start of the text is fixed here; the rest is not compared.
        QVERIFY(m_responder->lastText().startsWith(QStringLiteral("取消审核失败！")));
        QCOMPARE(figures(db()).balance, 100.3);
        QCOMPARE(figures(db()).total, 80.0);

        // Two windows on the saved, unapproved recharge: only one approval credits.
        auto third = opened();
        QVERIFY(first->setApproved(true));
        // The third window opened before the first approved, so its approval is refused.
        QVERIFY(!third->approve());
        // Credited once: 100.3 + 120 = 220.3 and 80 + 50 = 130.
        QCOMPARE(figures(db()).balance, 220.3);
        QCOMPARE(figures(db()).total, 130.0);
    }

    void approvedRecordIsKept()
    {
        QVERIFY(typed(QStringLiteral("100"), QString(), QString())->approve());
        auto doc = opened();
        // An approved recharge cannot be removed, and its SH stays "T".
        QVERIFY(!doc->remove());
        QCOMPARE(m_responder->lastText(), QStringLiteral("当前单据已“审核”不能删除！"));
        QCOMPARE(storedFlag(db()), QStringLiteral("T"));
    }
};

QTEST_GUILESS_MAIN(TestRechargeDocument)
#include "tst_rechargedocument.moc"
