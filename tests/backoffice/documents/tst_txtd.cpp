/*
 * Tests the Txtd return form against a seeded sale. It covers copying the sale by its number,
 * approving with F5 and what that does to stock, printing under two rights sets, picking a
 * customer through a chooser, and the form's Home, End and F6 keys. Each test gets a fresh
 * TestHome, a fixed clock, a login as "853", two BM_SP items, and one XSD_ZB sale with two XSD_MX
 * lines, plus choosers created under m_owner. Tests drive the form only after shownForm has shown
 * and activated it, and ScriptedResponder collects the texts of the messages the form raises.
 */
#include "backoffice/documents/txtd.h"
#include "backoffice/masterdata/choosers.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/settings.h"
#include "core/ui/datagrid.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/templatefile.h"
#include "tests/support/testenv.h"
#include "tests/support/ui/windowtesting.h"
#include "ui/choosers/txzkh.h"
#include "ui/documents/gridnavigator.h"
#include "ui/report/reportoutput.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTest>

#include <memory>

namespace {

// First is the number the form shows after F1 in these tests; Sale is the ID of the sale seeded in
// init.
const QString First = QStringLiteral("2026031485300001");
const QString Sale = QStringLiteral("2026031385300007");

// Return follows the typed text so the box takes the entry as finished, as it would from a user at
// the keyboard.
void type(QWidget *w, const QString &text)
{
    QTest::keyClicks(w, text);
    QTest::keyClick(w, Qt::Key_Return);
}

} // namespace

class TestTxtd : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    // This is the parent handed to createChoosers in init; cleanup resets it before m_home, the
    // reverse of the order in which init creates them.
    std::unique_ptr<QWidget> m_owner;

    TDM_CS &dm() { return m_home->dm(); }
    const Database &db() { return m_home->dm().db(); }

    // The form is returned already shown and activated, so the key clicks the tests send go to a
    // focused window.
    std::unique_ptr<Txtd> shownForm()
    {
        auto form = std::make_unique<Txtd>(dm());
        form->show();
        WindowTesting::activate(form.get());
        return form;
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        Clock::set(QDateTime(QDate(2026, 3, 14), QTime(9, 41)));
        m_home->loginAs(QStringLiteral("853"));
        // Two price decimals; the amount due of "27.00" checked below is shown with two places.
        dm().PriceDecimals = 2;
        // Items "0001" and "0002" get MC "商品" plus the code and JP "SP" plus the code;
        // chooserTakesTypingAsFilter enters item 0001 by typing "SP0001".
        for (const char *code : {"0001", "0002"})
            db().execute(QStringLiteral("insert into BM_SP (BM, MC, JP, DW, JJ, LSJ, TJF, JFGZ) "
                                        "values (?, ?, ?, '个', 6, 10, 1, '')"),
                         {QLatin1String(code), QStringLiteral("商品") + QLatin1String(code),
                          QStringLiteral("SP") + QLatin1String(code)});
        db().execute(QStringLiteral("insert into XSD_ZB (ID, KHBM, KHMC, SH) values (?, '999', '零售客户', 'T')"), {Sale});
        // The sale's two lines are item 0001, batch A, with SL 2, DJ 9.5, JJ 6.2 and ML 6.6, and
        // item 0002, batch B, with SL 1, DJ 8, JJ 5 and ML 3.
        db().execute(QStringLiteral("insert into XSD_MX (ID, SPBM, SCPH, SL, DJ, JJ, ML) values "
                                    "(?, '0001', 'A', 2, 9.5, 6.2, 6.6), (?, '0002', 'B', 1, 8, 5, 3)"),
                     {Sale, Sale});
        m_owner = std::make_unique<QWidget>();
        createChoosers(dm(), m_owner.get());
    }
    void cleanup()
    {
        m_owner.reset();
        m_home.reset();
    }

    // The whole sale copied by its number, approved with F5: every line back in stock under
    // batch "0" at the sale's cost, average cost to 3 decimals. The approved return's lines
    // cannot be deleted, not even by the navigator; a cancellation takes the stock back.
    void copyApproveCancel()
    {
        ScriptedResponder responder;
        auto form = shownForm();
        QTest::keyClick(form.get(), Qt::Key_F1);
        // F1 starts a new return, numbered First.
        QCOMPARE(form->numberBox()->text(), First);
        type(form->saleNumberBox(), Sale);
        form->copyButton()->click();
        QCOMPARE(form->document().lines().count(), 2);
        QCOMPARE(form->amountDueBox()->text(), QStringLiteral("27.00"));
        QCOMPARE(form->document().lines().value(0, QStringLiteral("JJ")).toDouble(), 6.2);
        // Stock for 0001 under batch "0" is seeded only now, after the copy. Approval therefore
        // adds to an existing row for 0001, while 0002 has no row yet.
        db().execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, KCSL, KCJE, CBJJ) values ('0001', '0', 1, 6, 6)"));

        form->setCurrentLine(0);
        QTest::keyClick(form->grid(), Qt::Key_F5);
        QCOMPARE(responder.lastText(), QStringLiteral("审核通过成功！"));
        QVERIFY(form->document().isApproved());
        // 6 + 2 × 6.2 = 18.4 over 3: 6.133.
        QCOMPARE(db().scalar(QStringLiteral("select CBJJ from KC_KCDTB where SPBM='0001' and SCPH='0'")).toDouble(), 6.133);
        // No 0002 row existed before approval, so its KCSL of 1 is exactly the copied SL.
        QCOMPARE(db().scalar(QStringLiteral("select KCSL from KC_KCDTB where SPBM='0002' and SCPH='0'")).toDouble(), 1.0);

        // Once approved, the navigator and the copy button are off, and deleting the current line
        // and then saving still leaves both XTD_MX rows.
        QVERIFY(!form->navigator()->isEnabled());
        QVERIFY(!form->copyButton()->isEnabled());
        form->deleteCurrentLine();
        form->saveDocument();
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from XTD_MX where ID=?"), {First}).toInt(), 2);

        form->cancelApprovalButton()->click();
        QCOMPARE(responder.lastText(), QStringLiteral("取消审核成功！"));
        // Cancelling takes the approved quantities back out: 0001 returns to the seeded 1 and 0002
        // reads 0.
        QCOMPARE(db().scalar(QStringLiteral("select KCSL from KC_KCDTB where SPBM='0001' and SCPH='0'")).toDouble(), 1.0);
        QCOMPARE(db().scalar(QStringLiteral("select KCSL from KC_KCDTB where SPBM='0002' and SCPH='0'")).toDouble(), 0.0);
        QVERIFY(form->navigator()->isEnabled());
    }

    // A template edited in "设计" to print cost and margin gets them only for a user who holds the
    // cost right: without it the print has neither, whatever the template names.
    void printKeepsWithheldFieldsOut_data()
    {
        QTest::addColumn<QString>("rights");
        QTest::addColumn<QStringList>("printed");
        // The two rows differ only in the QXQT text of employee '007'. With the cost right the
        // lines print JJ and ML (6.2/6.6 and 5/3), and the last text prints 9.6 for ZML, 9.6 for
        // SUM(ML) and 11.2 for SUM(JJ), which is 6.2 + 5. Without it JJ and ML print empty and
        // both sums print 0.
        QTest::newRow("cost right") << "QX-10,16,"
                                    << QStringList{"0001/6.2/6.6", "0002/5/3", "毛利9.6/9.6/11.2"};
        QTest::newRow("without it") << "QX-16," << QStringList{"0001//", "0002//", "毛利/0/0"};
    }
    void printKeepsWithheldFieldsOut()
    {
        QFETCH(QString, rights);
        QFETCH(QStringList, printed);
        db().execute(QStringLiteral("insert into BM_YG (BM, MC, DLMC, MM, QX1, QX2, QX3, QX4, QXQT) "
                                    "values ('007', '店员', '007', '1', '', '', '', '', ?)"),
                     {rights});
        m_home->loginAs(QStringLiteral("007"));
        // The template's two texts name SPBM, JJ, line.ML, ZML and two sums, so any of these the
        // print leaves out shows as a gap in the captured texts.
        QVERIFY(TemplateFile::write(QStringLiteral("销售退货单打印格式.frf"), QStringLiteral("[SPBM]/[JJ]/[line.ML]"),
                                    QStringLiteral("毛利[ZML]/[SUM(ML)]/[SUM(JJ)]")));
        QStringList texts;
        // The handler keeps the texts of the first rendered page. It captures texts by reference,
        // so it is cleared right after printing, while texts still exists.
        ReportOutput::setHandler([&](ReportOutput::Action, const Report::RenderedReport &r) {
            texts = r.pages.first().texts();
            return true;
        });
        ScriptedResponder responder;
        auto form = shownForm();
        QTest::keyClick(form.get(), Qt::Key_F1);
        type(form->saleNumberBox(), Sale);
        form->copyButton()->click();
        QCOMPARE(form->document().lines().count(), 2);
        form->printDocument();
        ReportOutput::setHandler({});
        QCOMPARE(responder.lastText(), QStringLiteral("打印成功"));
        QCOMPARE(texts, printed);
    }

    // F2 and a member's phone typed as it comes: the customer chooser narrows to that member and
    // Enter picks it, never the first member of the whole list; the saved return is theirs.
    void chooserTakesTypingAsFilter()
    {
        db().execute(QStringLiteral("insert into BM_KH (BM, MC, DH, JG, ZK) values "
                                    "('0001', '赵一', '13900000001', '原价', 1), ('0002', '钱二', '13900000002', '原价', 1)"));
        ScriptedResponder responder;
        auto form = shownForm();
        QTest::keyClick(form.get(), Qt::Key_F1);
        // The callback runs once xzkh is shown, so the focus it records and types into is the
        // chooser's own; Return then picks the narrowed entry.
        QWidget *typedInto = nullptr;
        WindowTesting::whenShown(xzkh, [&] {
            typedInto = QApplication::focusWidget();
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("13900000002"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        // F2 pressed in the quick entry box opens the customer chooser.
        QTest::keyClick(form->quickEntryBox(), Qt::Key_F2);
        QCOMPARE(typedInto, static_cast<QWidget *>(xzkh->filterBox()));
        QCOMPARE(form->customerCodeBox()->text(), QStringLiteral("0002"));
        QCOMPARE(form->customerNameBox()->text(), QStringLiteral("钱二"));
        // Back on the form, the quick entry box is given focus again before a line is entered.
        WindowTesting::activate(form.get());
        form->quickEntryBox()->setFocus();
        // "SP0001" is the JP of item 0001 from init; with that one line entered, saving stores a
        // header whose KHBM is the chosen 0002.
        type(form->quickEntryBox(), QStringLiteral("SP0001"));
        form->saveDocument();
        QCOMPARE(responder.lastText(), QStringLiteral("保存成功！"));
        QCOMPARE(db().scalar(QStringLiteral("select KHBM from XTD_ZB where ID=?"), {First}).toString(), QStringLiteral("0002"));
    }

    // The drawer is the administrator's; Home takes the entry box, End the grid.
    void keysOfTheForm()
    {
        ScriptedResponder responder;
        auto form = shownForm();
        QTest::keyClick(form.get(), Qt::Key_F1);
        // Focus starts in the number box so that Home's move to the quick entry box can be seen.
        form->numberBox()->setFocus();
        QTest::keyClick(form.get(), Qt::Key_Home);
        QVERIFY(form->quickEntryBox()->hasFocus());
        QTest::keyClick(form.get(), Qt::Key_End);
        // Either the grid or any widget inside it, such as an open cell editor, may hold the
        // focus.
        QVERIFY(form->grid()->hasFocus() || form->grid()->isAncestorOf(QApplication::focusWidget()));
        // CurrentUserCode is set on dm() directly, replacing the "853" login, before F6 is tried.
        dm().CurrentUserCode = QStringLiteral("001");
        QTest::keyClick(form.get(), Qt::Key_F6);
        QCOMPARE(responder.lastText(), QStringLiteral("本功能仅管理员可用！"));
    }
};

QTEST_MAIN(TestTxtd)
#include "tst_txtd.moc"
