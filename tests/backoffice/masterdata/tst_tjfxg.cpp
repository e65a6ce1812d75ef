/*
 * Drives the points-correction window TJFXG, which edits a member's total, redeemed and remaining
 * points (ZJF, DXJF, SYJF of BM_KH) and writes a row to JF_XG. Each test starts from a fresh
 * TestHome with the clock fixed at 2024-03-05 09:00, user 853 logged in and two members: 0001 with
 * 120/30/90 and 0002 with 5/0/5. One test reaches the window through the main menu and the members
 * editor's action. The other names the member through the shared PointsAdjustMember and builds the
 * window itself, so cleanup must empty that value as well as reset the clock and the home.
 */
#include "backoffice/masterdata/tbm_kh.h"
#include "backoffice/masterdata/tjfxg.h"
#include "backoffice/shell/tform1.h"
#include "backoffice/shell/windows.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/runvalues.h"
#include "core/ui/datagrid.h"
#include "rules/masterdata/membertable.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"

#include <QAction>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

class TestTJFXG : public QObject
{
    Q_OBJECT
private:
    // Recreated in init and destroyed in cleanup, so no test sees rows left by another.
    std::unique_ptr<TestHome> m_home;
    Database &db() { return m_home->dm().db(); }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        Clock::set(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
        m_home->loginAs(QStringLiteral("853"));
        db().execute(QStringLiteral("insert into BM_KH (BM, MC, ZJF, DXJF, SYJF) values "
                                    "('0001', '张三', 120, 30, 90), ('0002', '李四', 5, 0, 5)"));
    }
    void cleanup()
    {
        // PointsAdjustMember is shared state that outlives the test, so it is emptied before the
        // next one runs.
        PointsAdjustMember.clear();
        Clock::set({});
        m_home.reset();
    }

    // From the members editor to a correction and back to that member's row.
    void correctFromMembersEditor()
    {
        registerBackOfficeWindows();
        ScriptedResponder responder;
        Tform1 main(m_home->dm());
        main.show();
        QVERIFY(main.clickMenuItem(QStringLiteral("CD_KH")));
        auto *editor = qobject_cast<TBM_KH *>(main.openWindow(QStringLiteral("CD_KH")));
        QVERIFY(editor);
        const int row = editor->members().rowOfKey(QStringLiteral("0001"));
        editor->grid()->setCurrentRow(row);
        editor->action(QStringLiteral("积分修改"))->trigger();
        // TJFXG::current() returns the open correction window; the QPointer turns null once that
        // window is deleted, which the later QTRY_VERIFY(!w) waits for.
        QPointer<TJFXG> w = TJFXG::current();
        QVERIFY(w);
        QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
        QTRY_COMPARE(w->memberNameBox()->text(), QStringLiteral("张三"));
        // The expected number joins the fixed date 20240305, the login 853 and 00001.
        QCOMPARE(w->numberBox()->text(), QStringLiteral("2024030585300001"));
        QCOMPARE(w->beforeBox(2)->text(), QStringLiteral("90"));
        QCOMPARE(w->afterBox(0)->text(), QStringLiteral("120"));
        // Pressing the button again brings the same window forward.
        editor->action(QStringLiteral("积分修改"))->trigger();
        QCOMPARE(TJFXG::current(), w.data());

        // 100.3 − 30.1 = 70.2, so a remaining value of 70.3 breaks the total-minus-redeemed rule.
        // The window must stay open and show one hint; 70.2 then passes.
        w->afterBox(0)->setText(QStringLiteral("100.3"));
        w->afterBox(1)->setText(QStringLiteral("30.1"));
        w->afterBox(2)->setText(QStringLiteral("70.3"));
        w->confirmButton()->click();
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("总积分减去兑现积分应该等于剩余积分！")});
        QCOMPARE(responder.messages().last().caption, QStringLiteral("提示："));
        QVERIFY(w);

        responder.clear();
        w->afterBox(2)->setText(QStringLiteral("70.2"));
        w->confirmButton()->click();
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("修改成功！")});
        QTRY_VERIFY(!w);
        QCOMPARE(Database::toNumber(editor->members().value(row, QStringLiteral("SYJF"))), 70.2);
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from JF_XG")).toInt(), 1);
    }

    void clearPoints()
    {
        ScriptedResponder responder;
        PointsAdjustMember = QStringLiteral("0002");
        auto *w = new TJFXG(m_home->dm());
        QPointer<TJFXG> guard(w);
        w->show();
        QTRY_COMPARE(w->memberCodeBox()->text(), QStringLiteral("0002"));
        w->clearButton()->click();
        w->confirmButton()->click();
        QTRY_VERIFY(!guard);
        // Clearing zeroes all three columns, while the JF_XG row holds 5, the member's total
        // before the change.
        QCOMPARE(db().scalar(QStringLiteral("select ZJF + DXJF + SYJF from BM_KH where BM='0002'")).toDouble(), 0.0);
        QCOMPARE(db().scalar(QStringLiteral("select ZJF from JF_XG")).toDouble(), 5.0);
    }
};

QTEST_MAIN(TestTJFXG)
#include "tst_tjfxg.moc"
