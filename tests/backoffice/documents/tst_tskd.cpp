/*
 * Drives the receipt form Tskd, and in two cases the payment form Tfkd, through their widgets and
 * actions, then checks the messages caught by ScriptedResponder and the balances written to the
 * database. Each test gets a fresh TestHome from init, logged in as 853 at a fixed time. The home
 * is seeded with customer C01, supplier G01 and their approved sale, return and purchase
 * documents. The figures helper turns a query's first row into one slash-joined string, so a
 * single comparison covers several columns.
 */
#include "backoffice/documents/tskd.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/partnerchoosers.h"
#include "core/report/renderedreport.h"
#include "core/settings.h"
#include "core/ui/datagrid.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "ui/documents/gridnavigator.h"
#include "ui/report/reportoutput.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Selects what the box holds and replaces it with one key event carrying the whole string, so the
// box reacts as to typed input rather than to a programmatic setText.
void typeInto(QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    QTest::sendKeyEvent(QTest::KeyAction::Click, box, Qt::Key_unknown, text, Qt::NoModifier);
}

// Checks that depend on focus, such as hasFocus, only hold in the active window, so tests that
// need focus verify this returns true before going on.
bool showActive(QWidget &w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    return QTest::qWaitForWindowActive(&w);
}

} // namespace

class TestSettlementForms : public QObject
{
    Q_OBJECT
private:
    // Recreated in init and destroyed in cleanup, so no database or settings carry from one test
    // to the next.
    std::unique_ptr<TestHome> m_home;
    const Database &db() { return m_home->dm().db(); }

    // Reads only the first row, and prints each column as a number with up to 15 significant
    // digits: 200.0 and 100.0 give "200/100". A query with no row gives an empty record and so an
    // empty string.
    QString figures(const QString &sql)
    {
        const QSqlRecord r = db().rows(sql).value(0);
        QStringList out;
        for (int i = 0; i < r.count(); ++i)
            out << QString::number(r.value(i).toDouble(), 'g', 15);
        return out.join(QLatin1Char('/'));
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        // The fixed time makes new document numbers and default dates the same on every run;
        // cleanup clears it again.
        Clock::set(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
        m_home->loginAs(QStringLiteral("853"));
        // C01 owes 300 (ZHQK) and holds 200 of stored value (ZHYE). X1 owes 120 and R1 is a return
        // of 20, so a receipt for C01 settles 120 − 20 = 100 by default.
        db().execute(QStringLiteral("insert into BM_KH (BM, MC, ZHQK, ZHYE) values ('C01', '王五', 300, 200)"));
        db().execute(QStringLiteral("insert into BM_GHS (BM, MC, ZHQK) values ('G01', '丰收批发', 500)"));
        db().execute(QStringLiteral("insert into XSD_ZB (ID, RQ, KHBM, ZJE, SS, QK, HK, SH) values "
                                    "('X1', '2024-03-01 00:00:00', 'C01', 130, 10, 120, 0, 'T')"));
        db().execute(QStringLiteral("insert into XTD_ZB (ID, RQ, KHBM, ZJE, SF, QK, HK, SH) values "
                                    "('R1', '2024-03-02 00:00:00', 'C01', 20, 0, 20, 0, 'T')"));
        db().execute(QStringLiteral("insert into RKD_ZB (ID, RQ, GHSBM, ZJE, SF, QK, HK, SH) values "
                                    "('P1', '2024-03-01 00:00:00', 'G01', 90, 10, 80, 0, 'T')"));
    }
    void cleanup()
    {
        m_home.reset();
        Clock::set({});
    }

    void receiptFromStoredValueLocksWhenApproved()
    {
        ScriptedResponder responder;
        Tskd form(m_home->dm());
        QVERIFY(showActive(form));
        QCOMPARE(form.windowTitle(), QStringLiteral("收款单"));
        // Adding sets a number and moves focus to the customer code box; the QTRY waits for that
        // focus, which arrives after the trigger returns.
        form.action(QStringLiteral("新增[&A]"))->trigger();
        QVERIFY(!form.numberBox()->text().isEmpty());
        QTRY_VERIFY(form.partnerCodeBox()->hasFocus());
        typeInto(form.partnerCodeBox(), QStringLiteral("C01"));
        // Moving focus out of the code box looks the customer up and loads the open documents as
        // lines, hence the wait for two lines (X1 and R1).
        form.dateBox()->setFocus();
        QTRY_COMPARE(form.record().lines().count(), 2);
        QCOMPARE(form.partnerNameBox()->text(), QStringLiteral("王五"));
        QCOMPARE(form.balanceBox()->text(), QStringLiteral("200.00"));
        // 100.00 is X1's 120 less R1's 20, and the BCSK column footer sums to the same.
        QCOMPARE(form.paidBox()->text(), QStringLiteral("100.00"));
        QCOMPARE(form.grid()->footerText(form.grid()->columnIndex(QStringLiteral("BCSK"))), QStringLiteral("100.00"));

        // Ticking moves the whole 100 from money to stored value, which fits because 100 does not
        // exceed the 200 balance.
        form.storedValueCheck()->click();
        QCOMPARE(form.paidBox()->text(), QStringLiteral("0.00"));
        QCOMPARE(form.storedValueBox()->text(), QStringLiteral("100.00"));
        form.approveButton()->click();
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("审核通过成功！")});
        // Approval takes the 100 off both the debt and the stored value, so 300/200 becomes
        // 200/100.
        QCOMPARE(figures(QStringLiteral("select ZHQK, ZHYE from BM_KH where BM='C01'")), QStringLiteral("200/100"));
        QCOMPARE(form.balanceBox()->text(), QStringLiteral("100.00"));
        // Approved: the box, the navigator's insert and delete and the customer are locked.
        QVERIFY(!form.storedValueCheck()->isEnabled());
        QVERIFY(!form.navigator()->button(GridNavigator::Insert)->isEnabled());
        QVERIFY(!form.navigator()->button(GridNavigator::Delete)->isEnabled());
        QVERIFY(!form.partnerCodeBox()->isEnabled());
        QVERIFY(!form.partnerButton()->isEnabled());
        QVERIFY(!form.approveButton()->isEnabled());
        // Deleting an approved document is refused by a message; the action itself stays enabled.
        form.action(QStringLiteral("删除[&D]"))->trigger();
        QCOMPARE(responder.lastText(), QStringLiteral("当前单据已“收款确认”不能删除！"));

        // Cancelling restores the customer to 300/200 and X1 to owing 120 with nothing repaid, and
        // it leaves the stored-value tick as it was.
        form.cancelApprovalButton()->click();
        QCOMPARE(responder.lastText(), QStringLiteral("取消审核成功！"));
        QCOMPARE(figures(QStringLiteral("select ZHQK, ZHYE from BM_KH where BM='C01'")), QStringLiteral("300/200"));
        QCOMPARE(figures(QStringLiteral("select QK, HK from XSD_ZB where ID='X1'")), QStringLiteral("120/0"));
        QVERIFY(form.storedValueCheck()->isEnabled());
        QVERIFY(form.storedValueCheck()->isChecked());
    }

    // The stored value shown is the most 预存抵扣 can take: ticking beyond it, or typing beyond
    // it while ticked, is refused and the amounts stay as they were.
    void storedValueNeverOverdrawn()
    {
        ScriptedResponder responder;
        // With 100 of stored value, the first tick just fits the 100 due.
        db().execute(QStringLiteral("update BM_KH set ZHYE=100 where BM='C01'"));
        Tskd form(m_home->dm());
        QVERIFY(showActive(form));
        form.action(QStringLiteral("新增[&A]"))->trigger();
        typeInto(form.partnerCodeBox(), QStringLiteral("C01"));
        form.dateBox()->setFocus();
        QTRY_COMPARE(form.record().lines().count(), 2);
        DataGrid *grid = form.grid();
        const int settled = grid->columnIndex(QStringLiteral("BCSK"));
        // Edits the first line's BCSK cell through the real editor: waits for the editor to take
        // focus, commits with Return, then waits until the editor widget is gone so the commit has
        // been handled.
        const auto typeSettled = [&](const QString &text) {
            grid->setCurrentCell(0, settled);
            grid->view()->edit(grid->gridModel()->index(0, grid->column(settled).sourceColumn));
            QLineEdit *editor = nullptr;
            QTRY_VERIFY((editor = qobject_cast<QLineEdit *>(QApplication::focusWidget())));
            editor->setText(text);
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_VERIFY(!grid->view()->indexWidget(grid->view()->currentIndex()));
        };
        const QString shortText = QStringLiteral("当前客户充值金额余额不足已支付！");

        form.storedValueCheck()->click();
        QVERIFY(form.storedValueCheck()->isChecked());
        QCOMPARE(form.storedValueBox()->text(), QStringLiteral("100.00"));
        // 200 on X1 with stored value ticked would need more than the 100 held, so it is refused
        // and the line keeps its earlier 120.
        typeSettled(QStringLiteral("200"));
        QCOMPARE(responder.texts(), QStringList{shortText});
        QCOMPARE(form.record().lines().value(0, QStringLiteral("BCSK")).toDouble(), 120.0);
        QCOMPARE(form.storedValueBox()->text(), QStringLiteral("100.00"));

        // Unticked, 200 is accepted although X1 owes 120, and the paid total becomes 200 − 20 =
        // 180.
        form.storedValueCheck()->click();
        typeSettled(QStringLiteral("200"));
        QCOMPARE(form.paidBox()->text(), QStringLiteral("180.00"));
        // Ticking now would need 180 of stored value against 100, so the tick itself is refused
        // and undone, leaving the 180 in money.
        form.storedValueCheck()->click();
        QCOMPARE(responder.texts(), (QStringList{shortText, shortText}));
        QVERIFY(!form.storedValueCheck()->isChecked());
        QCOMPARE(form.paidBox()->text(), QStringLiteral("180.00"));
        QCOMPARE(form.storedValueBox()->text(), QStringLiteral("0.00"));

        form.approveButton()->click();
        QCOMPARE(responder.lastText(), QStringLiteral("审核通过成功！"));
        // Only the debt moves: 300 − 180 = 120, while the 100 of stored value is untouched.
        QCOMPARE(figures(QStringLiteral("select ZHQK, ZHYE from BM_KH where BM='C01'")), QStringLiteral("120/100"));
    }

    // The reported case: a customer without stored value owing 100 on one sale. A 本次收款 of -50
    // is refused as it is typed and the line keeps its 100, so ticking 使用预存款抵扣欠款 is refused
    // too; the receipt is then approved in money, and no stored value is invented.
    void receiptAgainstTheDebtIsRefusedWhileTyping()
    {
        ScriptedResponder responder;
        // C02 has no stored value and owes exactly X2's 100, the only line its receipt loads.
        db().execute(QStringLiteral("insert into BM_KH (BM, MC, ZHQK, ZHYE) values ('C02', '赵六', 100, 0)"));
        db().execute(QStringLiteral("insert into XSD_ZB (ID, RQ, KHBM, ZJE, SS, QK, HK, SH) values "
                                    "('X2', '2024-03-01 00:00:00', 'C02', 100, 0, 100, 0, 'T')"));
        Tskd form(m_home->dm());
        QVERIFY(showActive(form));
        form.action(QStringLiteral("新增[&A]"))->trigger();
        typeInto(form.partnerCodeBox(), QStringLiteral("C02"));
        form.dateBox()->setFocus();
        QTRY_COMPARE(form.record().lines().count(), 1);
        DataGrid *grid = form.grid();
        const int settled = grid->columnIndex(QStringLiteral("BCSK"));
        grid->setCurrentCell(0, settled);
        grid->view()->edit(grid->gridModel()->index(0, grid->column(settled).sourceColumn));
        QLineEdit *editor = nullptr;
        QTRY_VERIFY((editor = qobject_cast<QLineEdit *>(QApplication::focusWidget())));
        editor->setText(QStringLiteral("-50"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The refusal comes while the cell is committed, not at approval; QTRY waits because the
        // message arrives through the editor's commit.
        QTRY_COMPARE(responder.texts(), QStringList{QStringLiteral("请输入正确的金额！")});
        QCOMPARE(form.record().lines().value(0, QStringLiteral("BCSK")).toDouble(), 100.0);
        QCOMPARE(form.paidBox()->text(), QStringLiteral("100.00"));
        QCOMPARE(grid->footerText(settled), QStringLiteral("100.00"));

        form.storedValueCheck()->click();
        QVERIFY(!form.storedValueCheck()->isChecked());
        QCOMPARE(responder.lastText(), QStringLiteral("当前客户充值金额余额不足已支付！"));
        form.approveButton()->click();
        QCOMPARE(responder.lastText(), QStringLiteral("审核通过成功！"));
        // Approval in money clears the 100 debt and repays X2 in full, and ZHYE stays 0.
        QCOMPARE(figures(QStringLiteral("select ZHQK, ZHYE from BM_KH where BM='C02'")), QStringLiteral("0/0"));
        QCOMPARE(figures(QStringLiteral("select QK, HK from XSD_ZB where ID='X2'")), QStringLiteral("0/100"));
    }

    // Both forms share the save check but word the print refusal differently, so each row carries
    // its expected print text.
    void printChecksFirst_data()
    {
        QTest::addColumn<bool>("receipt");
        QTest::addColumn<QString>("text");
        QTest::newRow("receipt") << true << "请输入客户姓名!";
        QTest::newRow("payment") << false << "请输入客户编码和姓名!";
    }
    void printChecksFirst()
    {
        QFETCH(bool, receipt);
        QFETCH(QString, text);
        ScriptedResponder responder;
        // Held through the shared base TSettlementForm so one body drives both Tskd and Tfkd;
        // neither is shown, since only actions are triggered.
        std::unique_ptr<TSettlementForm> form;
        if (receipt)
            form = std::make_unique<Tskd>(m_home->dm());
        else
            form = std::make_unique<Tfkd>(m_home->dm());
        form->action(QStringLiteral("新增[&A]"))->trigger();
        // Printing with no customer is refused by its own check before any save, so exactly one
        // message appears.
        form->action(QStringLiteral("打印[&P]"))->trigger();
        QCOMPARE(responder.texts(), QStringList{text});
        form->action(QStringLiteral("保存[&S]"))->trigger();
        QCOMPARE(responder.lastText(), QStringLiteral("请输入客户编码和姓名!"));
    }

    // An unapproved receipt prints too: saved first, straight to the printer when [xsd] yl is "T".
    void receiptPrintsItsDocuments()
    {
        // The print needs its template in the home's PrintFormat folder; QVERIFY stops the test if
        // the copy cannot be made.
        QVERIFY(QFile::copy(QStringLiteral(TALVORO_STARTER_TEMPLATES "/收款单打印格式.frf"),
                            m_home->file(QStringLiteral("PrintFormat/收款单打印格式.frf"))));
        // With this setting at "T", the print reaches ReportOutput as Print rather than Preview.
        Settings::setValue(Settings::PrintWithoutPreview, QStringLiteral("T"));
        QList<ReportOutput::Action> shown;
        QStringList texts;
        // Records every output request and the text of each rendered page instead of reaching a
        // printer; returning true reports the output as done.
        ReportOutput::setHandler([&](ReportOutput::Action a, const Report::RenderedReport &report) {
            shown << a;
            for (const auto &page : report.pages)
                texts << page.texts();
            return true;
        });
        ScriptedResponder responder;
        Tskd form(m_home->dm());
        form.action(QStringLiteral("新增[&A]"))->trigger();
        // Looks the customer up through the document directly, so the form needs no focus and is
        // never shown.
        form.document().lookupPartner(QStringLiteral("C01"));
        form.action(QStringLiteral("打印[&P]"))->trigger();
        // Reset right after the print, so a failing comparison below cannot leave the handler
        // installed for later tests.
        ReportOutput::setHandler({});
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("打印成功")});
        QCOMPARE(shown, QList<ReportOutput::Action>{ReportOutput::Action::Print});
        QVERIFY(texts.contains(QStringLiteral("X1")));
        QVERIFY(texts.contains(QStringLiteral("R1")));
        // The unapproved receipt was saved before printing: its two lines, X1 and R1, are in
        // SKD_MX under the shown number.
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from SKD_MX where ID=?"), {form.numberBox()->text()}).toInt(), 2);
    }

    void paymentTakesTheSupplierChoosersPick()
    {
        ScriptedResponder responder;
        Tfkd form(m_home->dm());
        QVERIFY(showActive(form));
        form.action(QStringLiteral("新增[&A]"))->trigger();
        // Loads its own chooser list and finds G01 by code, so the test does not depend on the
        // list's order.
        SupplierChooserList suppliers;
        suppliers.reload(db());
        int row = -1;
        for (int i = 0; i < suppliers.count(); ++i) {
            if (suppliers.value(i, QStringLiteral("BM")).toString() == QLatin1String("G01"))
                row = i;
        }
        QVERIFY(row >= 0);
        // Picks the row as the chooser does when called for "TFKD". This fills the payment form's
        // supplier and loads P1 as its one line, owing 80.
        suppliers.pick(QStringLiteral("TFKD"), row, {});
        QCOMPARE(form.partnerNameBox()->text(), QStringLiteral("丰收批发"));
        QCOMPARE(form.record().lines().count(), 1);
        QCOMPARE(form.paidBox()->text(), QStringLiteral("80.00"));
        QCOMPARE(form.grid()->currentSourceRow(), 0);
        form.action(QStringLiteral("保存[&S]"))->trigger();
        QCOMPARE(responder.lastText(), QStringLiteral("保存成功！"));
        form.approveButton()->click();
        // Approval pays P1's 80 in full: G01's debt goes from 500 to 420, and P1 owes 0 with 80
        // repaid.
        QCOMPARE(figures(QStringLiteral("select ZHQK from BM_GHS where BM='G01'")), QStringLiteral("420"));
        QCOMPARE(figures(QStringLiteral("select QK, HK from RKD_ZB where ID='P1'")), QStringLiteral("0/80"));
    }
};

QTEST_MAIN(TestSettlementForms)
#include "tst_tskd.moc"
