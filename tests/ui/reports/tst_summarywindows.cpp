/*
 * Drives three summary report windows over a two-day shop fixture, with a fixed clock and a
 * logged-in user: the sales ranking Tbbxsdmxtj, the performance summary Tbbxsdhz and the
 * stock-flow summary TBBKCHZ. Each test sets the dates through the shared SummaryWindow date
 * boxes, runs the report, and reads grid columns by field name. Printing goes to a ReportOutput
 * handler that collects the rendered reports; cleanup clears that handler again. Modal dialogs are
 * inspected by a zero-delay timer that fires inside the dialog's own event loop.
 */
#include "core/clock.h"
#include "core/database.h"
#include "core/ui/datagrid.h"
#include "core/ui/datebox.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "tests/support/ui/windowtesting.h"
#include "ui/report/reportoutput.h"
#include "ui/reports/tbbkchz.h"
#include "ui/reports/tbbxsdhz.h"
#include "ui/reports/tbbxsdmxtj.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <memory>

namespace {

// These are the fixture's two sale days. The clock in init is set to the second day, so a fresh
// window's start date already equals Last.
const QDate First(2024, 5, 1);
const QDate Last(2024, 5, 2);

void fillShop(const Database &db)
{
    // Two categories give the stock window's category box three entries counting '全部'. 饮料 appears
    // as item 1 even though it is inserted second.
    db.execute(QStringLiteral("insert into BM_SPLB (BM, MC) values ('02', '食品'), ('01', '饮料')"));
    db.execute(QStringLiteral("insert into BM_SP (BM, MC, TXM, LB, TSL, TJE) values "
                              "('001', '可乐', '6901234567892', '01', 0.5, 0.02), "
                              "('002', '面包', '', '02', NULL, 0.1)"));
    // X2 has an empty handler (JBR), which the performance summary lists as its blank first row.
    db.execute(QStringLiteral("insert into XSD_ZB (ID, RQ, JBR, SH) values "
                              "('X1', '2024-05-01 10:00:00', '张三', 'T'), ('X2', '2024-05-02 10:00:00', '', 'T')"));
    // Handler 张三 sells 6 + 10 = 16 on X1 and the empty handler sells 2 on X2; these are the XSJE
    // values checked later.
    db.execute(QStringLiteral("insert into XSD_MX (ID, SPBM, SPMC, TXM, SL, DJ, JE, ML) values "
                              "('X1', '001', '可乐', '6901234567892', 2, 3, 6, 2), "
                              "('X1', '002', '面包', '', 5, 2, 10, 1), "
                              "('X2', '002', '面包', '', 1, 2, 2, 0.5)"));
    // Receipt R1, a month before First, puts 10 of each goods into opening stock. 001 then sells 2
    // and ends at 8; 002 sells 5 + 1 = 6 and ends at 4.
    db.execute(QStringLiteral("insert into RKD_ZB (ID, RQ, SH) values ('R1', '2024-04-01 10:00:00', 'T')"));
    db.execute(QStringLiteral("insert into RKD_MX (ID, SPBM, SL) values ('R1', '001', 10), ('R1', '002', 10)"));
}

// Maps the field's grid column to its source column in the view's model. It then takes every model
// row's display text, so the result follows the model's current row order.
QStringList columnTexts(DataGrid *grid, const QString &field)
{
    QStringList out;
    const QAbstractItemModel *m = grid->view()->model();
    const int section = grid->column(grid->columnIndex(field)).sourceColumn;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, section).data().toString();
    return out;
}

// Returns the action texts in toolbar order, mnemonic ampersands included.
QStringList toolTexts(QToolBar *bar)
{
    QStringList out;
    for (QAction *a : bar->actions())
        out << a->text();
    return out;
}

// Keeps only labels that are visible relative to the window, in findChildren order, so hidden
// captions are left out.
QStringList labels(QWidget *w)
{
    QStringList out;
    for (QLabel *l : w->findChildren<QLabel *>())
        if (l->isVisibleTo(w))
            out << l->text();
    return out;
}

// Sets both date boxes to the fixture's days, so every sale falls inside the range and receipt R1
// falls before it.
void overTheFixture(SummaryWindow &w)
{
    w.startDateBox()->setDate(First);
    w.endDateBox()->setDate(Last);
}

} // namespace

class TestSummaryWindows : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    TDM_CS &dm() { return m_home->dm(); }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        // The fixed clock supplies each new window's default dates and the print date in page
        // footers.
        Clock::set(QDateTime(QDate(2024, 5, 2), QTime(9, 0)));
        m_home->loginAs(QStringLiteral("853"));
        fillShop(dm().db());
    }
    void cleanup()
    {
        // The collecting handlers capture a test's local list by reference. Clearing the handler
        // here keeps a later output from writing into a list that no longer exists.
        ReportOutput::setHandler({});
        m_home.reset();
    }

    void rankingLayoutAndChoices()
    {
        Tbbxsdmxtj w(dm());
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("商品销售排行"));
        QCOMPARE(toolTexts(w.toolBar()),
                 (QStringList{"汇总(&H)", "导出(&O)", "设计(&J)", "打印(&P)", "退出(&E)"}));
        QCOMPARE(labels(&w), (QStringList{"日期范围：", "至"}));
        QCOMPARE(w.startDateBox()->date(), QDate(2024, 5, 2));
        // A new window has no ranking chosen, so its first run leaves the places unset.
        for (auto by : {SalesRanking::By::Quantity, SalesRanking::By::Amount, SalesRanking::By::Profit})
            QVERIFY(!w.rankingChoice(by)->isChecked());
        QCOMPARE(w.rankingChoice(SalesRanking::By::Profit)->text(), QStringLiteral("销售利润排行"));

        overTheFixture(w);
        QVERIFY(w.runReport());
        // Before a ranking is chosen, rows come in goods code order and MC, the place column, is
        // blank.
        QCOMPARE(columnTexts(w.grid(), "SPBM"), (QStringList{"001", "002"}));
        QCOMPARE(columnTexts(w.grid(), "TXM"), (QStringList{"6901234567892", ""}));
        QCOMPARE(columnTexts(w.grid(), "MC"), (QStringList{"", ""}));
        // Choosing a ranking places the rows; a new run empties the places again.
        w.rankingChoice(SalesRanking::By::Amount)->click();
        // By amount, 002 leads with 10 + 2 = 12 against 001's 6, and MC takes the places 1 and 2.
        QCOMPARE(columnTexts(w.grid(), "SPBM"), (QStringList{"002", "001"}));
        QCOMPARE(columnTexts(w.grid(), "MC"), (QStringList{"1", "2"}));
        w.rankingChoice(SalesRanking::By::Profit)->click();
        // By profit, 001 leads with 2 against 002's 1 + 0.5 = 1.5.
        QCOMPARE(columnTexts(w.grid(), "SPBM"), (QStringList{"001", "002"}));
        QVERIFY(w.runReport());
        QCOMPARE(columnTexts(w.grid(), "MC"), (QStringList{"", ""}));

        // Enter means nothing here.
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.startDateBox()->setFocus();
        QTest::keyClick(w.startDateBox(), Qt::Key_Return);
        QVERIFY(w.startDateBox()->hasFocus());
    }

    // The plain table with the print date in the page footer.
    void rankingPrintsTheTable()
    {
        QList<Report::RenderedReport> shown;
        // Collects every rendered report handed to output, so the test can read its title,
        // orientation and page texts.
        ReportOutput::setHandler([&](ReportOutput::Action, const Report::RenderedReport &r) {
            shown << r;
            return true;
        });
        Tbbxsdmxtj w(dm());
        w.show();
        overTheFixture(w);
        w.runReport();
        w.action(QStringLiteral("打印[&P]"))->trigger();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("商品销售排行"));
        QVERIFY(shown.first().landscape);
        const QStringList texts = shown.first().pages.first().texts();
        QVERIFY(texts.contains(QStringLiteral("6901234567892")));
        // The footer date comes from the clock fixed in init.
        QVERIFY(std::any_of(texts.begin(), texts.end(), [](const QString &t) { return t.startsWith("2024/5/2"); }));
    }

    // "明细查询" opens the current handler's lines, the total row first; an empty handler
    // opens nothing.
    void performanceDetail()
    {
        ScriptedResponder responder;
        Tbbxsdhz w(dm());
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("销售业绩汇总表"));
        QCOMPARE(toolTexts(w.toolBar()),
                 (QStringList{"汇总(&H)", "导出(&O)", "设计(&J)", "打印(&P)", "退出(&E)"}));
        QCOMPARE(labels(&w), (QStringList{"开单日期：", "至"}));
        overTheFixture(w);
        QVERIFY(w.runReport());
        QCOMPARE(columnTexts(w.grid(), "MC"), (QStringList{"", "张三"}));
        QCOMPARE(columnTexts(w.grid(), "XSJE"), (QStringList{"2", "16"}));
        QCOMPARE(columnTexts(w.grid(), "HJ"), (QStringList{"0.2", "2.12"}));

        // These are filled by the timer callback while the modal dialog runs; the callback returns
        // early when no TBBTCMX is modal.
        int dialogs = 0;
        QStringList first;
        QSize size;
        auto look = [&] {
            // This runs from a zero-delay timer, so it executes inside the modal dialog's event
            // loop. The Escape at the end closes the dialog and lets click() return.
            auto *d = qobject_cast<TBBTCMX *>(QApplication::activeModalWidget());
            if (!d)
                return;
            ++dialogs;
            first = {d->windowTitle(), columnTexts(d->grid(), "LX").value(0), columnTexts(d->grid(), "HJ").value(0)};
            size = d->size();
            QVERIFY(d->grid()->currentRow() == 0);
            QTest::keyClick(d, Qt::Key_Escape);
        };
        // Row 0 is the blank handler, so clicking opens no dialog and look finds nothing.
        w.grid()->setCurrentRow(0); // the empty handler
        QTimer::singleShot(0, this, look);
        w.detailButton()->click();
        // This lets the queued timer fire now. Otherwise it would stay pending and run during the
        // next click, counting that dialog twice.
        QCoreApplication::processEvents();
        QCOMPARE(dialogs, 0);

        w.grid()->setCurrentRow(1);
        QTimer::singleShot(0, this, look);
        // click() blocks in the dialog's loop until look closes it with Escape, so dialogs is
        // already 1 when the click returns.
        w.detailButton()->click();
        QCOMPARE(dialogs, 1);
        // The total row '合  计' comes first and carries the handler's HJ of 2.12, the same value as
        // the summary row.
        QCOMPARE(first, (QStringList{"明细查询", "合  计", "2.12"}));
        QCOMPARE(size, QSize(901, 408));
        QVERIFY(responder.messages().isEmpty());
    }

    // The template "bb_xsd_HZ" over the summary, then "打印成功"; without it, the table.
    void performancePrint()
    {
        QList<Report::RenderedReport> shown;
        ReportOutput::setHandler([&](ReportOutput::Action, const Report::RenderedReport &r) {
            shown << r;
            return true;
        });
        ScriptedResponder responder;
        Tbbxsdhz w(dm());
        w.show();
        overTheFixture(w);
        w.runReport();
        w.action(QStringLiteral("打印[&P]"))->trigger();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.last().title, QStringLiteral("销售业绩汇总表"));
        QVERIFY(responder.messages().isEmpty());
        // With no template file the print shows the table and no message. Copying the template
        // into the home's PrintFormat folder switches the next print to that template and its
        // success message.
        QDir().mkpath(m_home->file(QStringLiteral("PrintFormat")));
        QVERIFY(QFile::copy(QStringLiteral(TALVORO_STARTER_TEMPLATES "/销售汇总打印格式.frf"),
                            m_home->file(QStringLiteral("PrintFormat/销售汇总打印格式.frf"))));
        w.action(QStringLiteral("打印[&P]"))->trigger();
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown.last().pages.first().texts().contains(QStringLiteral("张三")));
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("打印成功")});
    }

    // A start date that does not exist is kept as typed and runs nothing; a real one runs. The
    // stock summary's dates are typed in its own long format.
    void runRefusesADateThatDoesNotExist_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("exists");
        const QString ranking = QStringLiteral("ranking");
        const QString performance = QStringLiteral("performance");
        const QString stock = QStringLiteral("stock");
        QTest::newRow("ranking, 30 February") << ranking << "2026-02-30" << false;
        QTest::newRow("ranking, a real date") << ranking << "2024-05-01" << true;
        QTest::newRow("performance, month 13") << performance << "2026-13-01" << false;
        QTest::newRow("performance, a real date") << performance << "2024-05-01" << true;
        QTest::newRow("stock, 30 February") << stock << "2026年2月30日" << false;
        // A date missing its day counts as one that does not exist.
        QTest::newRow("stock, half typed") << stock << "2024年5月" << false;
        QTest::newRow("stock, a real date") << stock << "2024年5月1日" << true;
    }
    void runRefusesADateThatDoesNotExist()
    {
        QFETCH(QString, window);
        QFETCH(QString, typed);
        QFETCH(bool, exists);
        ScriptedResponder responder;
        // The window is held through the common SummaryWindow base, so one path types and runs on
        // any of the three windows.
        std::unique_ptr<SummaryWindow> w;
        if (window == QLatin1String("ranking"))
            w = std::make_unique<Tbbxsdmxtj>(dm());
        else if (window == QLatin1String("performance"))
            w = std::make_unique<Tbbxsdhz>(dm());
        else
            w = std::make_unique<TBBKCHZ>(dm());
        w->show();
        // Activating the window first lets the typed keys reach the date box.
        WindowTesting::activate(w.get());
        DateBox *box = w->startDateBox();
        WindowTesting::typeOver(box, typed);
        QCOMPARE(box->text(), typed);
        w->action(QStringLiteral("汇总[&H]"))->trigger();
        const int rows = w->grid()->view()->model()->rowCount();
        if (exists) {
            QVERIFY(responder.messages().isEmpty());
            QVERIFY(rows > 0);
            // A real typed date parses to 2024-05-01, which is First.
            QCOMPARE(box->date(), First);
            return;
        }
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("请输入正确的日期！")});
        QCOMPARE(box->text(), typed);
        QVERIFY(box->hasFocus());
        QCOMPARE(rows, 0);
    }

    void stockSummaryWindow()
    {
        QList<Report::RenderedReport> shown;
        ReportOutput::setHandler([&](ReportOutput::Action, const Report::RenderedReport &r) {
            shown << r;
            return true;
        });
        TBBKCHZ w(dm());
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("进销存汇总表"));
        // This window's toolbar order differs from the other two: '退出' comes second.
        QCOMPARE(toolTexts(w.toolBar()),
                 (QStringList{"汇总(&H)", "退出(&E)", "打印(&P)", "导出(&O)", "设计(&J)"}));
        QCOMPARE(labels(&w), (QStringList{"商品类别：", "日期范围：", "至"}));
        QCOMPARE(w.categoryBox()->currentText(), QStringLiteral("全部"));
        QCOMPARE(w.categoryBox()->count(), 3);
        QCOMPARE(w.categoryBox()->itemText(1), QStringLiteral("饮料"));
        // The window's single QCheckBox is checked yet not visible.
        auto *hideZero = w.findChild<QCheckBox *>();
        QVERIFY(hideZero->isChecked() && !hideZero->isVisible());
        // Printed before a run: the header has no dates.
        QCOMPARE(w.pageHeader(), QStringLiteral("日期范围:至"));

        overTheFixture(w);
        QVERIFY(w.runReport());
        QCOMPARE(columnTexts(w.grid(), "SPBM"), (QStringList{"001", "002"}));
        QCOMPARE(columnTexts(w.grid(), "QCSL"), (QStringList{"10", "10"}));
        QCOMPARE(columnTexts(w.grid(), "CKSL"), (QStringList{"2", "6"}));
        QCOMPARE(columnTexts(w.grid(), "JCSL"), (QStringList{"8", "4"}));
        // Item 1 is 饮料, category 01, so the rerun keeps only goods 001.
        w.categoryBox()->setCurrentIndex(1);
        QVERIFY(w.runReport());
        QCOMPARE(columnTexts(w.grid(), "SPBM"), (QStringList{"001"}));
        w.action(QStringLiteral("打印[&P]"))->trigger();
        QCOMPARE(shown.size(), 1);
        const QStringList texts = shown.first().pages.first().texts();
        // After a run, the header carries both chosen dates.
        QVERIFY(texts.contains(QStringLiteral("日期范围:2024/5/1至2024/5/2")));
        // The footer line starts with '---' followed by the print date from the fixed clock.
        QVERIFY(std::any_of(texts.begin(), texts.end(), [](const QString &t) { return t.startsWith("---2024/5/2"); }));
    }
};

QTEST_MAIN(TestSummaryWindows)
#include "tst_summarywindows.moc"
