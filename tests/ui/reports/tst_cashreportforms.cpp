/*
 * Drives the three cash report windows against one fixed set of documents, and checks the figures
 * they show, how their frames resize, and what they print. Each test gets a fresh TestHome from
 * init. The clock is pinned to 2024-05-03 09:00, user 853 is logged in and the same rows are
 * inserted. cleanup clears the print and design handlers and the clock, so no test sees another's
 * setup. Print tests install a ReportOutput handler that keeps each rendered report instead of
 * sending it out, and read the texts of its first page; ScriptedResponder collects the messages a
 * form raises.
 */
#include "core/clock.h"
#include "core/database.h"
#include "core/ui/datagrid.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "tests/support/ui/windowsweep.h"
#include "ui/report/reportdesigner.h"
#include "ui/report/reportoutput.h"
#include "ui/reports/cashdaybookform.h"
#include "ui/reports/journalform.h"
#include "ui/reports/profitcashform.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QTest>

namespace {

// Day1 and Day2 bound most runs, so the receipt SK2 dated 2024-05-03 falls outside them and only
// shows in the journal as carried forward.
const QDate Day1(2024, 5, 1);
const QDate Day2(2024, 5, 2);

// Gathers the boxes' texts in the order given, so one comparison checks a whole row of figures in
// a fixed order.
QStringList texts(const QList<QLineEdit *> &boxes)
{
    QStringList out;
    for (const QLineEdit *b : boxes)
        out << b->text();
    return out;
}

} // namespace

class TestCashReportForms : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    // Reaches the database of the current TestHome, so it is valid only between init and cleanup.
    Database &db() { return m_home->dm().db(); }

    // Copies a starter print template into the home's PrintFormat folder, where the printing forms
    // look for it.
    void copyTemplate(const QString &file)
    {
        QVERIFY(QFile::copy(QStringLiteral(TALVORO_STARTER_TEMPLATES "/") + file,
                            m_home->file(QStringLiteral("PrintFormat/") + file)));
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        // The pinned clock sets the default dates: ProfitCashForm opens with 2024-05-03 as its
        // start date.
        Clock::set(QDateTime(QDate(2024, 5, 3), QTime(9, 0)));
        m_home->loginAs(QStringLiteral("853"));
        // A sale of 98.00 paid with 100.00, a recharge and a cancelled one on day 1; a sale on
        // credit in the last minute of day 2, a receipt and an expense; a receipt on day 3.
        for (const char *sql : {
                 "insert into XSD_ZB (ID, RQ, KHBM, KHMC, ZJE, SS, ZL, SS_CZ, QK, ZML, SH) values "
                 "('XS1', '2024-05-01 09:00:00', 'K01', '张三', 98, 100, 2, 0, 0, 20, 'T'), "
                 "('XS2', '2024-05-02 23:59:30', 'K02', '李四', 60, 0, 0, 0, 60, 10, 'T')",
                 "insert into CZD_ZB (ID, KH, RQ, JE, SH) values ('CZ1', 'VIP001', '2024-05-01 11:00:00', 200, 'T'), "
                 "('CZ2', 'VIP002', '2024-05-01 12:00:00', 1000, 'F')",
                 "insert into SKD_ZB (ID, RQ, KHBM, KHMC, SS, SH) values "
                 "('SK1', '2024-05-02 15:00:00', 'K02', '李四', 45, 'T'), ('SK2', '2024-05-03 08:00:00', 'K02', '李四', 5, 'T')",
                 "insert into ZCD_ZB (ID, XM, RQ, JE) values ('ZC1', '水电费', '2024-05-02 16:00:00', 12.5)",
             })
            db().execute(QString::fromUtf8(sql));
    }
    void cleanup()
    {
        // The handlers are set through static calls, and tests install lambdas that capture their
        // locals by reference, so they are cleared here before those locals are gone.
        ReportOutput::setHandler({});
        ReportDesigner::setHandler({});
        m_home.reset();
        // An empty QDateTime undoes the pinned time before the next init sets it again.
        Clock::set(QDateTime());
    }

    void profitCashFiguresAndDetails()
    {
        QMdiArea area;
        area.resize(1000, 700);
        auto *form = new ProfitCashForm(m_home->dm());
        // The area owns the frame that wraps the form, and the frame's size is what the detail box
        // changes.
        QMdiSubWindow *frame = area.addSubWindow(form);
        area.show();
        frame->show();
        QCOMPARE(form->windowTitle(), QStringLiteral("利润、现金查询"));
        QCOMPARE(frame->geometry(), QRect(0, 0, 575, 199));
        QVERIFY(!form->expenseGroup()->isVisible());
        QCOMPARE(form->startDateBox()->date(), QDate(2024, 5, 3));

        form->startDateBox()->setDate(Day1);
        form->endDateBox()->setDate(Day2);
        // The range Day1 to Day2 takes XS1, XS2 (at 23:59:30, so the whole end day counts), CZ1,
        // SK1 and ZC1. CZ2 has SH 'F' and is left out, so czd.total is 200.00.
        form->action(QStringLiteral("汇总[&H]"))->trigger();
        QStringList sums;
        for (const char *name : {"sum.total", "sum.cash", "sum.debt", "sum.profit", "xsd.cash", "xsd.other", "czd.total"})
            sums << form->box(QString::fromLatin1(name))->text();
        // Cash: 98.00 of the sale, the recharge and the receipt less the expense.
        QCOMPARE(sums, (QStringList{"345.50", "330.50", "60.00", "30.00", "98.00", "0", "200.00"}));

        // Checking the box shows both groups and grows the frame to 575x500. Unchecking it brings
        // back the compact size without a new run, so the figures stay.
        form->detailBox()->click();
        QVERIFY(form->expenseGroup()->isVisible() && form->incomeGroup()->isVisible());
        QCOMPARE(frame->size(), QSize(575, 500));
        // Each figure is read out by its row and column, not by its group's title.
        const QStringList unnamed = WindowSweep::unlabelledBoxes(form);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char('\n'))));
        QCOMPARE(form->box(QStringLiteral("rkd.total"))->accessibleName(), QStringLiteral("采购入库单总金额"));
        QCOMPARE(form->box(QStringLiteral("xsd.other"))->accessibleName(), QStringLiteral("销售出库单充值、刷卡、代金券"));
        form->detailBox()->click();
        QCOMPARE(frame->size(), QSize(575, 199));
        QCOMPARE(form->box(QStringLiteral("sum.cash"))->text(), QStringLiteral("330.50"));

        // No document in the range: every box 0.00 but the fifth sales box.
        form->startDateBox()->setDate(QDate(2024, 6, 1));
        form->endDateBox()->setDate(QDate(2024, 6, 1));
        form->action(QStringLiteral("汇总[&H]"))->trigger();
        QCOMPARE(form->box(QStringLiteral("rkd.total"))->text(), QStringLiteral("0.00"));
        QCOMPARE(form->box(QStringLiteral("sum.profit"))->text(), QStringLiteral("0.00"));
        // xsd.other shows a bare 0 rather than 0.00, as it did on the first run.
        QCOMPARE(form->box(QStringLiteral("xsd.other"))->text(), QStringLiteral("0"));
    }

    // A failed run reports why and leaves every box as the last run filled it.
    void failedRunKeepsTheFigures()
    {
        ScriptedResponder responder;
        ProfitCashForm form(m_home->dm());
        form.show();
        form.startDateBox()->setDate(Day1);
        form.endDateBox()->setDate(Day2);
        // The first run fills every box for Day1 to Day2.
        QVERIFY(form.runReport());
        // Dropping a table that the run reads makes the next run fail.
        db().execute(QStringLiteral("drop table SKD_ZB"));
        // With the start date moved, a run that succeeded would change the figures, so unchanged
        // boxes show that the failed run wrote nothing.
        form.startDateBox()->setDate(Day2);
        QVERIFY(!form.runReport());
        // Exactly one message explains the failure.
        QCOMPARE(responder.messages().size(), 1);
        QCOMPARE(form.box(QStringLiteral("xsd.cash"))->text(), QStringLiteral("98.00"));
        QCOMPARE(form.box(QStringLiteral("sum.cash"))->text(), QStringLiteral("330.50"));
    }

    void dayBookRunsAndPrints()
    {
        copyTemplate(QStringLiteral("现金报表打印格式.frf"));
        QList<Report::RenderedReport> shown;
        // Returning true reports the output as done, and each rendered report is kept so its pages
        // can be read.
        ReportOutput::setHandler([&](ReportOutput::Action, const Report::RenderedReport &r) {
            shown << r;
            return true;
        });
        ScriptedResponder responder;
        CashDayBookForm form(m_home->dm());
        form.show();
        form.startDateBox()->setDate(Day1);
        form.endDateBox()->setDate(Day2);
        form.action(QStringLiteral("汇总[&H]"))->trigger();
        const QList<QLineEdit *> boxes{form.box("XSJE"), form.box("SKJE"), form.box("QTFJE"), form.box("CZ"),
                                       form.box("RKJE"), form.box("TZJE")};
        // TZJE 330.50 = 98 + 45 + 200 - 12.50. RKJE is 0.00 because no rows were inserted for it.
        QCOMPARE(texts(boxes), (QStringList{"98.00", "45.00", "12.50", "200.00", "0.00", "330.50"}));

        // The dates printed are the pickers' at print time.
        form.endDateBox()->setDate(QDate(2024, 5, 3));
        // Nothing is run again, so 330.50 still prints next to the new end date.
        form.action(QStringLiteral("打印[&P]"))->trigger();
        QCOMPARE(shown.size(), 1);
        const QStringList printed = shown.first().pages.first().texts();
        QVERIFY2(printed.contains(QStringLiteral("日期：2024-05-01 至 2024-05-03")), qPrintable(printed.join(u'|')));
        QVERIFY(printed.contains(QStringLiteral("330.50")));
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("打印成功")});

        // Without its file neither print nor design goes on, and nothing says it printed.
        QVERIFY(QFile::remove(CashDayBookForm::templatePath()));
        bool designed = false;
        // The designer handler records whether design ever got as far as opening.
        ReportDesigner::setHandler([&](const QString &) { return designed = true; });
        responder.clear();
        form.action(QStringLiteral("打印[&P]"))->trigger();
        form.action(QStringLiteral("设计[&J]"))->trigger();
        QCOMPARE(shown.size(), 1);
        QVERIFY(!designed);
        // Print and design each raise one message.
        QCOMPARE(responder.messages().size(), 2);
        QVERIFY(!responder.texts().contains(QStringLiteral("打印成功")));
    }

    void journalListsSortsHidesAndPrints()
    {
        copyTemplate(QStringLiteral("流水账打印格式1.frf"));
        QList<Report::RenderedReport> shown;
        ReportOutput::setHandler([&](ReportOutput::Action, const Report::RenderedReport &r) {
            shown << r;
            return true;
        });
        ScriptedResponder responder;
        JournalForm form(m_home->dm());
        form.show();
        form.startDateBox()->setDate(Day2);
        form.endDateBox()->setDate(Day2);
        form.action(QStringLiteral("汇总[&H]"))->trigger();
        // The rows come sorted by number, not by time: SK1 is at 15:00, XS2 at 23:59:30 and ZC1 at
        // 16:00.
        QCOMPARE(form.shownNumbers(), (QStringList{"SK1", "XS2", "ZC1"}));
        const QList<QLineEdit *> boxes{form.box("CSSR"), form.box("CSZC"), form.box("CSYE"), form.box("SR"),
                                       form.box("ZC"),   form.box("YE"),   form.box("CXSR"), form.box("CXZC"),
                                       form.box("CXYE")};
        // Day 1 brought forward counts the sale's 98.00 and the recharge, day 3 carried forward.
        QCOMPARE(texts(boxes), (QStringList{"298", "0", "298", "45", "12.5", "32.5", "5", "0", "5"}));

        // Sorting by kind puts the expense first, then the receipt, then the sale.
        form.byKindButton()->click();
        QCOMPARE(form.shownNumbers(), (QStringList{"ZC1", "SK1", "XS2"}));
        // The credit sale took no money.
        form.hideZeroBox()->click();
        QCOMPARE(form.shownNumbers(), (QStringList{"ZC1", "SK1"}));
        // Hiding rows moves the current row to the first remaining line and leaves the totals as
        // the run set them, so SR stays 45.
        QCOMPARE(form.grid()->currentRow(), 0);
        QCOMPARE(form.box("SR")->text(), QStringLiteral("45"));

        form.action(QStringLiteral("打印[&P]"))->trigger();
        QCOMPARE(shown.size(), 1);
        const QStringList printed = shown.first().pages.first().texts();
        // The journal prints its dates as 2024/5/2, while the day book prints 2024-05-01.
        QVERIFY2(printed.contains(QStringLiteral("日期：2024/5/2 至 2024/5/2")), qPrintable(printed.join(u'|')));
        // The brought-forward figure prints with two decimals, although the box shows 298.
        QVERIFY(printed.contains(QStringLiteral("承上结余：298.00")));
        QVERIFY(printed.contains(QStringLiteral("水电费")));
        // Only the lines shown are printed.
        QVERIFY(printed.contains(QStringLiteral("SK1")) && !printed.contains(QStringLiteral("XS2")));
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("打印成功")});
    }
};

QTEST_MAIN(TestCashReportForms)
#include "tst_cashreportforms.moc"
