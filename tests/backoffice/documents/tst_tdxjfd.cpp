/*
 * Tests the points exchange form TDXJFD and the points goods editor TJFSP. init creates employee
 * 101 with right QX-12 and logs in as them. It also seeds customer 0001 with 50 points and goods A
 * (10 points, stock 5) and B (20 points, stock 2). pickGoods queues a pick in the shared chooser
 * before asking the form to open it. cleanup deletes that chooser before the home goes.
 */
#include "backoffice/documents/tdxjfd.h"
#include "backoffice/documents/txzjfsp.h"
#include "backoffice/masterdata/tjfsp.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/ui/datagrid.h"
#include "rules/masterdata/mastertable.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class TestTDXJFD : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    Database &db() { return m_home->dm().db(); }

    // Picks the points goods `code` in the chooser the window opens for its current line.
    void pickGoods(TDXJFD &form, const QString &code)
    {
        // The pick is queued on the chooser before chooseGoods is called, so it runs from the
        // event loop while the chooser is up. A failing QCOMPARE inside the lambda returns only
        // from the lambda.
        auto *chooser = TXZJFSP::instance(m_home->dm());
        QTimer::singleShot(0, chooser, [chooser, code] {
            QCOMPARE(chooser->windowTitle(), QStringLiteral("积分兑换商品选择"));
            QVERIFY(chooser->editor()->grid()->isReadOnly());
            chooser->pick(chooser->editor()->table().rowOfKey(code));
        });
        form.chooseGoods();
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        Clock::set(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
        // The employee exists before login, so the handler box shows their name after 新增.
        db().execute(QStringLiteral("insert into BM_YG (BM, MC, DLMC, QXQT) values ('101', '王五', 'ww', 'QX-12')"));
        m_home->loginAs(QStringLiteral("101"));
        db().execute(QStringLiteral("insert into BM_KH (BM, MC, ZJF, DXJF, SYJF) values ('0001', '张三', 50, 0, 50)"));
        db().execute(QStringLiteral("insert into BM_JFSP (BM, MC, DW, KCSL, JF) values ('A', '杯子', '个', 5, 10), "
                                    "('B', '毛巾', '条', 2, 20)"));
    }
    void cleanup()
    {
        // The chooser from instance() is not owned by the form; deleting it here means each test
        // gets a new one built on its own home.
        delete TXZJFSP::current();
        Clock::set({});
        m_home.reset();
    }

    void pickApproveCancel()
    {
        ScriptedResponder responder;
        TDXJFD form(m_home->dm());
        form.show();
        QCOMPARE(form.windowTitle(), QStringLiteral("兑换积分单"));
        form.action(QStringLiteral("新增[&A]"))->trigger();
        QCOMPARE(form.handlerBox()->currentText(), QStringLiteral("王五"));
        // The customer is set through setters rather than through a chooser.
        form.setCustomerCode(QStringLiteral("0001"));
        form.setCustomerName(QStringLiteral("张三"));
        form.setCustomerPoints(50);
        QCOMPARE(form.pointsBox()->text(), QStringLiteral("50"));

        // Picking with no lines starts the first line.
        pickGoods(form, QStringLiteral("B"));
        QCOMPARE(form.document().lines().count(), 1);
        QCOMPARE(form.document().lines().value(0, QStringLiteral("SPMC")).toString(), QStringLiteral("毛巾"));
        // A new line is appended first, so A lands on its own line instead of replacing B.
        form.appendLine();
        pickGoods(form, QStringLiteral("A"));
        QCOMPARE(form.document().lines().count(), 2);
        // B at 20 plus A at 10 gives 30.
        QCOMPARE(form.totalBox()->text(), QStringLiteral("30"));

        form.approveButton()->click();
        QCOMPARE(responder.lastText(), QStringLiteral("审核通过成功！"));
        // Approval takes 30 from 50 points, leaving 20, and one B leaves stock at 2 − 1 = 1;
        // member and grid are then locked.
        QCOMPARE(db().scalar(QStringLiteral("select SYJF from BM_KH where BM='0001'")).toDouble(), 20.0);
        QCOMPARE(db().scalar(QStringLiteral("select KCSL from BM_JFSP where BM='B'")).toDouble(), 1.0);
        QVERIFY(!form.memberCodeBox()->isEnabled());
        QVERIFY(form.grid()->isReadOnly());

        form.cancelApprovalButton()->click();
        QCOMPARE(responder.lastText(), QStringLiteral("取消审核成功！"));
        // Cancelling puts both back to 50 points and stock 2 and unlocks the member box.
        QCOMPARE(db().scalar(QStringLiteral("select SYJF from BM_KH where BM='0001'")).toDouble(), 50.0);
        QCOMPARE(db().scalar(QStringLiteral("select KCSL from BM_JFSP where BM='B'")).toDouble(), 2.0);
        QVERIFY(form.memberCodeBox()->isEnabled());
    }

    void pointsGoodsEditorRefusesRepeatedCode()
    {
        ScriptedResponder responder;
        TJFSP editor(m_home->dm());
        editor.show();
        QCOMPARE(editor.windowTitle(), QStringLiteral("积分兑换商品"));
        QCOMPARE(editor.table().rowCount(), 2);
        editor.insertRow();
        const int row = editor.table().rowCount() - 1;
        // The new row reuses code A, which already exists, so the save is refused and the table
        // still has its two rows.
        editor.table().setData(editor.table().index(row, editor.table().fieldIndex(QStringLiteral("BM"))),
                               QStringLiteral("A"));
        QVERIFY(!editor.save());
        QCOMPARE(responder.lastText(), QStringLiteral("编码存在重复无法保存，请删除重复后重试"));
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from BM_JFSP")).toInt(), 2);
    }
};

QTEST_MAIN(TestTDXJFD)
#include "tst_tdxjfd.moc"
