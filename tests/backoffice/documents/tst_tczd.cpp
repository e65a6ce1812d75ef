/*
 * Tests the customer recharge form TCZD. Each test gets a fresh home, a pinned clock, login 853
 * and customer 0001 with a balance of 5 and 10 points. Two helpers fill boxes either without
 * leaving them or by leaving with Enter. balance() and points() read the customer row back from
 * the database. The tests cover approve and cancel, rounding to cents, the refusals for a negative
 * balance and for parts of mixed sign, an unknown member code, and opening the form from the main
 * window menu.
 */
#include "backoffice/documents/tczd.h"
#include "backoffice/shell/tform1.h"
#include "backoffice/shell/windows.h"
#include "core/clock.h"
#include "core/database.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTest>

// init builds a new home and cleanup drops it, so rows written by one slot never reach the next.
class TestTCZD : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    // Valid only between init and cleanup, while m_home is set.
    Database &db() { return m_home->dm().db(); }

    static void type(QLineEdit *box, const QString &text)
    {
        box->setFocus();
        // Selecting all makes the text replace what the box held. The single key event carries the
        // whole string and no Return, so the box keeps focus and its leave step does not run.
        box->selectAll();
        QTest::sendKeyEvent(QTest::KeyAction::Click, box, Qt::Key_unknown, text, Qt::NoModifier);
    }
    // Typing, then Enter: the focus moves on, which runs the box's leave step.
    static void typeAndLeave(QLineEdit *box, const QString &text)
    {
        type(box, text);
        QTest::keyClick(box, Qt::Key_Return);
        // A failing QVERIFY here returns only from this helper, not from the calling test slot.
        QVERIFY(!box->hasFocus());
    }
    // balance() reads ZHYE and points() reads SYJF, both for customer 0001 only.
    double balance() { return db().scalar(QStringLiteral("select ZHYE from BM_KH where BM='0001'")).toDouble(); }
    double points() { return db().scalar(QStringLiteral("select SYJF from BM_KH where BM='0001'")).toDouble(); }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        Clock::set(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
        m_home->loginAs(QStringLiteral("853"));
        // The seed values are the baseline for every expected figure: ZHYE 5 and SYJF 10.
        db().execute(QStringLiteral("insert into BM_KH (BM, MC, ZJF, DXJF, SYJF, ZHYE) values ('0001', '张三', 10, 0, 10, 5)"));
    }
    void cleanup()
    {
        // Unpins the clock before the home is dropped.
        Clock::set({});
        m_home.reset();
    }

    void approveThenCancel()
    {
        ScriptedResponder responder;
        TCZD form(m_home->dm());
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(form.windowTitle(), QStringLiteral("客户充值单"));
        // Before 新增 there is no document, so neither approving nor saving is offered.
        QVERIFY(!form.approveButton()->isEnabled());
        QVERIFY(!form.action(QStringLiteral("保存[&S]"))->isEnabled());
        // 新增 assigns a number and enables approval but not cancelling it.
        form.action(QStringLiteral("新增[&A]"))->trigger();
        const QString number = form.numberBox()->text();
        QVERIFY(!number.isEmpty());
        QVERIFY(form.approveButton()->isEnabled());
        QVERIFY(!form.cancelApprovalButton()->isEnabled());

        // Leaving the code box looks up the member and fills name, balance and points.
        typeAndLeave(form.memberCodeBox(), QStringLiteral("0001"));
        QCOMPARE(form.memberNameBox()->text(), QStringLiteral("张三"));
        QCOMPARE(form.balanceBox()->text(), QStringLiteral("5"));
        QCOMPARE(form.pointsBox()->text(), QStringLiteral("10"));
        type(form.amountBox(), QStringLiteral("100"));
        type(form.giftBox(), QStringLiteral("20"));
        // The total follows the typed boxes without leaving them: 100 + 20 = 120.
        QCOMPARE(form.totalBox()->text(), QStringLiteral("120"));
        type(form.giftPointsBox(), QStringLiteral("50"));

        form.approveButton()->click();
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("审核成功！")});
        // Approval credits the total and adds the gift points: 5 + 120 = 125 and 10 + 50 = 60.
        QCOMPARE(balance(), 125.0);
        QCOMPARE(points(), 60.0);
        // On to an empty, unnumbered recharge with nothing to approve.
        QVERIFY(form.numberBox()->text().isEmpty());
        QVERIFY(form.memberCodeBox()->text().isEmpty());
        QVERIFY(!form.approveButton()->isEnabled());
        QVERIFY(!form.cancelApprovalButton()->isEnabled());

        // Opened again: approved, its member and amounts locked.
        form.numberBox()->setText(number);
        QCOMPARE(form.memberCodeBox()->text(), QStringLiteral("0001"));
        QVERIFY(!form.approveButton()->isEnabled());
        QVERIFY(form.cancelApprovalButton()->isEnabled());
        QVERIFY(!form.amountBox()->isEnabled());
        responder.clear();
        form.cancelApprovalButton()->click();
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("取消审核成功！")});
        // Cancelling approval takes off exactly what approval added, leaves the recharge on screen
        // under the same number, and re-enables approval.
        QCOMPARE(balance(), 5.0);
        QCOMPARE(points(), 10.0);
        QCOMPARE(form.numberBox()->text(), number);
        QVERIFY(form.approveButton()->isEnabled());
        QVERIFY(!form.cancelApprovalButton()->isEnabled());
    }

    // 金额 and 赠送 are money in cents: a fraction of a cent typed shows, once left, as the cents
    // kept, and the balance moves by what the boxes show. A recharge that would take the balance
    // below 0 is refused and says why.
    void amountsShowTheCentsKept()
    {
        ScriptedResponder responder;
        TCZD form(m_home->dm());
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.action(QStringLiteral("新增[&A]"))->trigger();
        typeAndLeave(form.memberCodeBox(), QStringLiteral("0001"));
        // 0.005 is kept as 0.01 and 0.004 as 0, so the total is 0.01 and the balance becomes 5 +
        // 0.01 = 5.01.
        typeAndLeave(form.amountBox(), QStringLiteral("0.005"));
        QCOMPARE(form.amountBox()->text(), QStringLiteral("0.01"));
        typeAndLeave(form.giftBox(), QStringLiteral("0.004"));
        QCOMPARE(form.giftBox()->text(), QStringLiteral("0"));
        QCOMPARE(form.totalBox()->text(), QStringLiteral("0.01"));
        form.approveButton()->click();
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("审核成功！")});
        QCOMPARE(balance(), 5.01);

        responder.clear();
        form.action(QStringLiteral("新增[&A]"))->trigger();
        typeAndLeave(form.memberCodeBox(), QStringLiteral("0001"));
        // −5.02 against a balance of 5.01 would leave −0.01, so approval is refused and the
        // balance is untouched.
        typeAndLeave(form.amountBox(), QStringLiteral("-5.02"));
        form.approveButton()->click();
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("审核失败！当前客户充值金额余额不足，不能扣减！")});
        QCOMPARE(balance(), 5.01);
    }

    // Cash handed out beside a gift that keeps the balance: the approval says why and nothing is
    // credited; the recharge stays open for the gift to be corrected.
    void partsOfOppositeSignsAreRefused()
    {
        ScriptedResponder responder;
        TCZD form(m_home->dm());
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.action(QStringLiteral("新增[&A]"))->trigger();
        typeAndLeave(form.memberCodeBox(), QStringLiteral("0001"));
        typeAndLeave(form.amountBox(), QStringLiteral("-5"));
        typeAndLeave(form.giftBox(), QStringLiteral("5"));
        // The total nets to 0, yet the refusal is about the signs of the two parts, not about the
        // total.
        QCOMPARE(form.totalBox()->text(), QStringLiteral("0"));
        form.approveButton()->click();
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("充值金额与赠送金额的正负不一致！")});
        QCOMPARE(balance(), 5.0);
        // No approved recharge row exists, and the form stays open for editing.
        QVERIFY(!db().exists(QStringLiteral("select 1 from CZD_ZB where SH='T'")));
        QVERIFY(form.approveButton()->isEnabled());

        responder.clear();
        typeAndLeave(form.giftBox(), QStringLiteral("0"));
        // With the gift at 0 the −5 is allowed, because 5 − 5 = 0 is not below zero.
        form.approveButton()->click();
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("审核成功！")});
        QCOMPARE(balance(), 0.0);
    }

    void unknownMemberIsCleared()
    {
        ScriptedResponder responder;
        TCZD form(m_home->dm());
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.action(QStringLiteral("新增[&A]"))->trigger();
        // typeAndLeave is not used here because the unknown code sends focus back to this box,
        // which would fail its focus check.
        type(form.memberCodeBox(), QStringLiteral("9999"));
        QTest::keyClick(form.memberCodeBox(), Qt::Key_Return);
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("您所输入的编码不存在！")});
        QVERIFY(form.memberCodeBox()->text().isEmpty());
        // Focus returns after the message, so this is polled.
        QTRY_VERIFY(form.memberCodeBox()->hasFocus());
        responder.clear();
        // Saving with the member cleared is refused with the name prompt.
        form.action(QStringLiteral("保存[&S]"))->trigger();
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("请输入姓名!")});
    }

    void menuOpensIt()
    {
        // The windows are registered before the main window is built; the CD_CZD item must then
        // open a TCZD.
        registerBackOfficeWindows();
        ScriptedResponder responder;
        Tform1 w(m_home->dm());
        w.show();
        QVERIFY(w.clickMenuItem(QStringLiteral("CD_CZD")));
        QVERIFY(qobject_cast<TCZD *>(w.openWindow(QStringLiteral("CD_CZD"))));
    }
};

QTEST_MAIN(TestTCZD)
#include "tst_tczd.moc"
