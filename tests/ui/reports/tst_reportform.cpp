/*
 * Exercises the generic ReportForm through several query definitions. It covers the criteria
 * labels and toolbar, running and filtering rows with their footer sums, refusal of impossible
 * dates, failed runs, cost columns hidden by user rights and left out of exports, price
 * formatting, printing, design and double-click. init pins the clock to 2024-05-02 09:00, so both
 * date pickers open on that day, and logs in user 853. Each test builds a form from a definition
 * found by name and drives it through its actions and boxes. The helpers read shown row IDs and
 * footer cells by field name rather than by column position. Handlers for output, file dialogs and
 * design are swapped in to capture what would otherwise open a window.
 */
#include "core/clock.h"
#include "core/database.h"
#include "core/ui/datagrid.h"
#include "core/ui/datebox.h"
#include "core/ui/filedialogs.h"
#include "rules/reports/documentqueries.h"
#include "rules/reports/reportmodel.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "tests/support/ui/windowtesting.h"
#include "tests/support/xlsxbook.h"
#include "ui/printformats/tgg_dj.h"
#include "ui/report/reportoutput.h"
#include "ui/reports/reportform.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QToolBar>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

namespace {

// Looks the name up among the document queries first and then the line queries. An unknown name
// stops the whole run through qFatal rather than failing one test, since no form can be built
// without a definition.
const ReportDefinition &definition(const QString &name)
{
    const ReportDefinition *d = DocumentQueries::find(name);
    if (!d)
        d = LineQueries::find(name);
    if (!d)
        qFatal("no query %s", qPrintable(name));
    return *d;
}

// A report window whose double-click tells which number it would open.
class OpeningForm : public ReportForm
{
public:
    using ReportForm::ReportForm;
    // Holds the numbers passed to openDocument, in order, empty ones included.
    QStringList opened;

protected:
    // Records the number instead of opening a document window, so a double-click can be checked
    // without one.
    void openDocument(const QString &number) override { opened << number; }
};

// Selects all the text and then sends a single key event that carries the whole string. The old
// content is replaced, and the new text arrives as one keystroke instead of one per character.
void type(QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    QTest::sendKeyEvent(QTest::KeyAction::Click, box, Qt::Key_unknown, text, Qt::NoModifier);
}

// Returns the footer cell of the column bound to field; columnIndex maps the field name to its
// grid column.
QString footer(const ReportForm &form, const QString &field)
{
    return form.grid()->footerText(form.grid()->columnIndex(field));
}

// Collects the IDs of the rows the filter leaves, in shown order. They are read from the
// underlying table rather than from the view, so hidden or reordered columns make no difference.
QStringList shownIds(const ReportForm &form)
{
    QStringList out;
    const int c = form.rows().table().columnOf(QStringLiteral("ID"));
    for (int r : form.rows().shownRows())
        out << form.rows().table().text(r, c);
    return out;
}

} // namespace

class TestReportForm : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    TDM_CS &dm() { return m_home->dm(); }

    // S1 and S2 fall on 2024-05-02, the default range, and S2 at 23:59 checks that the end day
    // counts in full. S3 on 2024-05-01 appears only once the start date moves back.
    void insertIncome()
    {
        dm().db().execute(QStringLiteral(
            "insert into SRD_ZB (ID, XM, RQ, JE, BZ) values "
            "('S1', '房租收入', '2024-05-02 09:00:00', 100.1, '五月'), "
            "('S2', '废品收入', '2024-05-02 23:59:00', 0.2, ''), "
            "('S3', '房租收入', '2024-05-01 10:00:00', 7, '')"));
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        // The pinned day becomes both pickers' default, so no test has to set the dates for a run
        // on one day.
        Clock::set(QDateTime(QDate(2024, 5, 2), QTime(9, 0)));
        m_home->loginAs(QStringLiteral("853"));
    }
    void cleanup() { m_home.reset(); }

    // The first footer cell differs per definition before any run: a full-width colon, an ASCII
    // colon, or nothing. After a run, each one reads 合计:(0条).
    void layoutAndFirstFooter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("firstFooter");
        QTest::newRow("sales") << "bbxsd" << "销售出库单查询"
                               << QStringList{"开单日期：", "至", "审核状态：", "收款状态：", "过滤："} << "合计：";
        QTest::newRow("sales lines") << "bbxsdmx" << "销售出库明细" << QStringList{"开单日期：", "至", "收款状态：", "过滤："}
                                     << "合计：";
        QTest::newRow("purchase lines") << "bbrkdmx" << "采购入库明细"
                                        << QStringList{"开单日期：", "至", "收款状态：", "过滤："} << "合计:";
        QTest::newRow("income") << "bbsrd" << "其它收入单查询" << QStringList{"开单日期：", "至", "过滤："} << "";
    }
    void layoutAndFirstFooter()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QStringList, labels);
        QFETCH(QString, firstFooter);
        ReportForm form(dm(), definition(name));
        form.show();
        QCOMPARE(form.windowTitle(), caption);
        QStringList shown;
        // Labels are taken from the criteria panel's direct children first and then the form's
        // own, so the expected list follows that order.
        for (QWidget *panel : {static_cast<QWidget *>(form.criteriaPanel()), static_cast<QWidget *>(&form)})
            for (QLabel *l : panel->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
                shown << l->text();
        QCOMPARE(shown, labels);
        QStringList buttons;
        for (QAction *a : form.toolBar()->actions())
            buttons << a->text();
        QCOMPARE(buttons, (QStringList{"汇总(&H)", "导出(&O)", "设计(&J)", "打印(&P)", "退出(&E)"}));
        QCOMPARE(form.startDateBox()->date(), QDate(2024, 5, 2));
        QCOMPARE(form.endDateBox()->date(), QDate(2024, 5, 2));
        QCOMPARE(form.grid()->footerText(0), firstFooter);
        ScriptedResponder responder;
        // A range with no documents runs without raising any message.
        form.action(QStringLiteral("汇总[&H]"))->trigger();
        QCOMPARE(form.grid()->footerText(0), QStringLiteral("合计:(0条)"));
        QVERIFY(responder.messages().isEmpty());
    }

    // Sums follow the filter and are exact; the count is the run's.
    void runThenFilter()
    {
        insertIncome();
        ReportForm form(dm(), definition(QStringLiteral("bbsrd")));
        form.show();
        QVERIFY(form.runReport());
        // The default day keeps S1 and S2, and 100.1 + 0.2 shows as exactly 100.3 with no binary
        // rounding left over.
        QCOMPARE(shownIds(form), (QStringList{"S1", "S2"}));
        QCOMPARE(form.grid()->footerText(0), QStringLiteral("合计:(2条)"));
        QCOMPARE(footer(form, QStringLiteral("JE")), QStringLiteral("100.3"));
        QCOMPARE(form.startDateText(), QStringLiteral("2024/5/2"));

        type(form.filterBox(), QStringLiteral("房租"));
        QCOMPARE(shownIds(form), QStringList{"S1"});
        QCOMPARE(footer(form, QStringLiteral("JE")), QStringLiteral("100.1"));
        // The count in the first footer stays 2 while the filter shows one row.
        QCOMPARE(form.grid()->footerText(0), QStringLiteral("合计:(2条)"));
        type(form.filterBox(), QStringLiteral("无此项目"));
        QCOMPARE(form.grid()->view()->model()->rowCount(), 0);
        // With no row left the sum footer reads 0 rather than empty.
        QCOMPARE(footer(form, QStringLiteral("JE")), QStringLiteral("0"));
        form.filterBox()->clear();
        // Clearing the box brings back every row.
        QCOMPARE(shownIds(form), (QStringList{"S1", "S2"}));

        // A new run keeps the text typed and applies it to its rows.
        type(form.filterBox(), QStringLiteral("房租"));
        form.startDateBox()->setDate(QDate(2024, 5, 1));
        form.runReport();
        // Moving the start date to 2024-05-01 adds S3, and the kept filter drops S2. The count of
        // 3 still covers every row the run returned.
        QCOMPARE(shownIds(form), (QStringList{"S3", "S1"}));
        QCOMPARE(form.grid()->footerText(0), QStringLiteral("合计:(3条)"));
    }

    // A criteria date that does not exist is kept as typed and runs nothing: no report on another
    // range, the last run's rows stay, the focus is back in the box.
    void runRefusesADateThatDoesNotExist_data()
    {
        // Only the last row holds a real date. An empty ids list marks a refused run; otherwise
        // ids are the rows a run from 2024-05-01 shows, oldest first.
        QTest::addColumn<bool>("endBox");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("30 February") << false << "2026-02-30" << QStringList();
        QTest::newRow("month 13, end") << true << "2026-13-01" << QStringList();
        QTest::newRow("all zeros") << false << "0000-00-00" << QStringList();
        QTest::newRow("half typed, end") << true << "2024-05-0" << QStringList();
        QTest::newRow("a real date") << false << "2024-05-01" << QStringList{"S3", "S1", "S2"};
    }
    void runRefusesADateThatDoesNotExist()
    {
        QFETCH(bool, endBox);
        QFETCH(QString, typed);
        QFETCH(QStringList, ids);
        insertIncome();
        ScriptedResponder responder;
        ReportForm form(dm(), definition(QStringLiteral("bbsrd")));
        form.show();
        // The window is activated so that the date box can really take the focus the test later
        // checks for.
        WindowTesting::activate(&form);
        // A first run on the default day gives the rows that a refused run must leave in place.
        QVERIFY(form.runReport());
        DateBox *box = endBox ? form.endDateBox() : form.startDateBox();
        // The text is typed as keystrokes, and the box keeps even an impossible date exactly as
        // typed.
        WindowTesting::typeOver(box, typed);
        QCOMPARE(box->text(), typed);
        form.action(QStringLiteral("汇总[&H]"))->trigger();
        if (!ids.isEmpty()) {
            QVERIFY(responder.messages().isEmpty());
            QCOMPARE(shownIds(form), ids);
            // startDateText follows the newly accepted start date.
            QCOMPARE(form.startDateText(), QStringLiteral("2024/5/1"));
            return;
        }
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("请输入正确的日期！")});
        QCOMPARE(box->text(), typed);
        QVERIFY(box->hasFocus());
        // The rows and startDateText are still those of the first run.
        QCOMPARE(shownIds(form), (QStringList{"S1", "S2"}));
        QCOMPARE(form.startDateText(), QStringLiteral("2024/5/2"));
        // A direct call refuses too while the box holds the bad text.
        QVERIFY(!form.runReport());
    }

    // A failed run says why and shows no rows, instead of the last run's rows and count.
    void failedRunShowsItsReasonAndAnEmptyGrid()
    {
        insertIncome();
        ReportForm form(dm(), definition(QStringLiteral("bbsrd")));
        form.show();
        // The form holds two rows first, so an empty grid after the failure proves the old rows
        // were cleared.
        QVERIFY(form.runReport());
        QCOMPARE(form.rows().rowCount(), 2);
        dm().db().execute(QStringLiteral("drop table SRD_ZB"));
        ScriptedResponder responder;
        QVERIFY(!form.runReport());
        QCOMPARE(responder.messages().size(), 1);
        QCOMPARE(responder.messages().first().caption, QStringLiteral("提示"));
        QCOMPARE(responder.messages().first().icon, Messages::Icon::Warning);
        // The reason names the dropped table, in any letter case, and the full text is printed if
        // the check fails.
        QVERIFY2(responder.lastText().contains(QStringLiteral("SRD_ZB"), Qt::CaseInsensitive),
                 qPrintable(responder.lastText()));
        // ProfitCashForm keeps its figures after a failure, but this form empties the grid and
        // zeroes the count and the sums.
        QCOMPARE(form.grid()->view()->model()->rowCount(), 0);
        QCOMPARE(form.grid()->footerText(0), QStringLiteral("合计:(0条)"));
        QCOMPARE(footer(form, QStringLiteral("JE")), QStringLiteral("0"));
    }

    // The field choice of the sales lines picks the searched fields at the next keystroke.
    void fieldChoice()
    {
        // A100 matches A1 by its number, and B200 matches it by customer name and by remark, so
        // only the field choice can tell them apart.
        dm().db().execute(QStringLiteral("insert into XSD_ZB (ID, RQ, KHMC, SH) values "
                                         "('A100', '2024-05-02 09:00:00', '王五', 'T'), ('B200', '2024-05-02 10:00:00', 'A1客户', 'T')"));
        dm().db().execute(QStringLiteral("insert into XSD_MX (ID, SPBM, SPMC, BZ) values "
                                         "('A100', '01', '牛奶', ''), ('B200', '02', '面包', 'A1')"));
        ReportForm form(dm(), definition(QStringLiteral("bbxsdmx")));
        form.show();
        // The sales-lines definition offers six searchable field choices.
        QCOMPARE(form.fieldChoiceBox()->count(), 6);
        form.runReport();
        type(form.filterBox(), QStringLiteral("A1"));
        QCOMPARE(shownIds(form), (QStringList{"A100", "B200"}));
        form.fieldChoiceBox()->setCurrentText(QStringLiteral("单号"));
        QCOMPARE(shownIds(form), (QStringList{"A100", "B200"})); // the choice alone changes nothing
        // Typing again applies the choice, and searching only the number leaves A100.
        type(form.filterBox(), QStringLiteral("A1"));
        QCOMPARE(shownIds(form), QStringList{"A100"});
        form.fieldChoiceBox()->setCurrentText(QStringLiteral("备注"));
        // Searching only the remark leaves B200.
        type(form.filterBox(), QStringLiteral("A1"));
        QCOMPARE(shownIds(form), QStringList{"B200"});
    }

    // Cost columns are hidden for a user without right 10, and not exported.
    void costColumns_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("rights");
        QTest::addColumn<QStringList>("hidden");
        // The rights are stored as QXQT text on the user row. With 10 among them, nothing is
        // hidden.
        QTest::newRow("sales, cost right") << "bbxsd" << "QX-10,11," << QStringList{};
        QTest::newRow("sales, none") << "bbxsd" << "QX-11," << QStringList{"ZML"};
        QTest::newRow("sales lines, none") << "bbxsdmx" << "QX-11," << QStringList{"JJ", "ML"};
        // With empty rights, return lines hide JJ and ML, while purchase lines hide no column at
        // all.
        QTest::newRow("return lines, none") << "bbxtdmx" << "" << QStringList{"JJ", "ML"};
        QTest::newRow("purchase lines, none") << "bbrkdmx" << "" << QStringList{};
    }
    void costColumns()
    {
        QFETCH(QString, name);
        QFETCH(QString, rights);
        QFETCH(QStringList, hidden);
        // User 101 is created with only this row's rights and logged in before the form is built,
        // so the form sees that user.
        dm().db().execute(QStringLiteral("insert into BM_YG (BM, MC, QXQT) values ('101', '收银员', ?)"), {rights});
        m_home->loginAs(QStringLiteral("101"));
        ReportForm form(dm(), definition(name));
        form.show();
        QStringList gone;
        for (int i = 0; i < form.grid()->columnCount(); ++i)
            if (!form.grid()->isColumnVisible(i) && !form.grid()->column(i).fieldVisible)
                gone << form.grid()->column(i).field;
        QCOMPARE(gone, hidden);

        const QString path = m_home->file(QStringLiteral("rows.xlsx"));
        // The save dialog is replaced so that it returns path, and it is reset right after so
        // later tests get the real one.
        FileDialogs::setHandler([&](FileDialogs::Kind, const QString &, const QString &, const QString &) { return path; });
        form.runReport();
        form.exportRows();
        FileDialogs::setHandler({});
        XlsxBook book;
        QVERIFY2(book.open(path), qPrintable(book.error()));
        QStringList labels;
        // Row 1 of the sheet holds the title, checked against A1, and row 2 holds the column
        // captions.
        for (const QString &ref : book.cellsOfRow(2))
            labels << book.text(ref);
        QCOMPARE(book.text(QStringLiteral("A1")), form.windowTitle());
        // Every grid column except the hidden ones is exported.
        QCOMPARE(labels.size(), form.grid()->columnCount() - hidden.size());
        for (const QString &field : hidden)
            QVERIFY(!labels.contains(form.grid()->column(form.grid()->columnIndex(field)).caption));
    }

    void pricesInThePriceFormat()
    {
        // The format #0.000 gives the price fields three decimals. JE is not a price and keeps
        // two, so it shows 2.50.
        dm().PriceFormat = QStringLiteral("#0.000");
        dm().db().execute(QStringLiteral("insert into XTD_ZB (ID, RQ, SH) values ('T1', '2024-05-02 09:00:00', 'T')"));
        dm().db().execute(QStringLiteral("insert into XTD_MX (ID, ZQDJ, DJ, JJ, ML, JE) values ('T1', 1.5, 1.25, 1, 0.25, 2.5)"));
        ReportForm form(dm(), definition(QStringLiteral("bbxtdmx")));
        form.show();
        form.runReport();
        const QAbstractItemModel *m = form.grid()->view()->model();
        for (const auto &[field, text] : {std::pair{"ZQDJ", "1.500"}, std::pair{"DJ", "1.250"}, std::pair{"JJ", "1.000"},
                                          std::pair{"ML", "0.250"}, std::pair{"JE", "2.50"}}) {
            // sourceColumn maps the grid column to the model column the view reads.
            const int section = form.grid()->column(form.grid()->columnIndex(QLatin1String(field))).sourceColumn;
            QCOMPARE(m->index(0, section).data().toString(), QString::fromLatin1(text));
        }
    }

    void printWithTemplateOrAsTable()
    {
        insertIncome();
        QList<Report::RenderedReport> shown;
        ReportOutput::setHandler([&](ReportOutput::Action, const Report::RenderedReport &r) {
            shown << r;
            return true;
        });
        ScriptedResponder responder;
        ReportForm form(dm(), definition(QStringLiteral("bbsrd")));
        form.show();
        // The run fills the grid with the default day's rows, S1 and S2.
        form.runReport();
        // No template file: the plain table, landscape, with the caption as its title.
        form.action(QStringLiteral("打印[&P]"))->trigger();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("其它收入单查询"));
        QVERIFY(shown.first().landscape);
        QVERIFY(shown.first().pages.first().texts().contains(QStringLiteral("房租收入")));
        QVERIFY(responder.messages().isEmpty());

        // Once the template is in PrintFormat, the same action renders from it and reports
        // success.
        QVERIFY(QFile::copy(QStringLiteral(TALVORO_STARTER_TEMPLATES "/其他收入单查询打印格式.frf"),
                            m_home->file(QStringLiteral("PrintFormat/其他收入单查询打印格式.frf"))));
        form.action(QStringLiteral("打印[&P]"))->trigger();
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown.last().pages.first().texts().contains(QStringLiteral("废品收入")));
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("打印成功")});

        // Esc on the preview sends nothing to a printer: no success is told.
        responder.clear();
        ReportOutput::setHandler([&](ReportOutput::Action, const Report::RenderedReport &r) {
            shown << r;
            return ReportOutput::HandlerResult::Closed;
        });
        form.action(QStringLiteral("打印[&P]"))->trigger();
        ReportOutput::setHandler({});
        // The report is still rendered, so shown grows to three entries, but no message follows.
        QCOMPARE(shown.size(), 3);
        QVERIFY(responder.messages().isEmpty());
    }

    // Each definition maps to its own print code. bbdxjfd giving bb_djf shows the code is not
    // always the name with bb_ in front.
    void designOpensItsPrintCode_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::newRow("sales") << "bbxsd" << "bb_xsd";
        QTest::newRow("stocktakes") << "bbpdd" << "bb_pdd";
        QTest::newRow("redemptions") << "bbdxjfd" << "bb_djf";
        QTest::newRow("receipt lines") << "bbskdmx" << "bb_skdmx";
    }
    void designOpensItsPrintCode()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        QStringList codes;
        // The show handler captures the code instead of opening the designer, so the form never
        // needs to be shown.
        TGG_DJ::setShowHandler([&](const QString &c) { codes << c; });
        ReportForm form(dm(), definition(name));
        form.action(QStringLiteral("设计[&J]"))->trigger();
        TGG_DJ::setShowHandler({});
        // A single design action opens exactly one code.
        QCOMPARE(codes, QStringList{code});
    }

    void doubleClickOpensTheCurrentRowsNumber()
    {
        insertIncome();
        OpeningForm form(dm(), definition(QStringLiteral("bbsrd")));
        form.show();
        // The test waits for the window to appear so the mouse events reach a laid-out viewport.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTableView *view = form.grid()->view();
        // Before a run there is no row: the document window opens with an empty number.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(form.opened, QStringList{QString()});
        form.runReport();
        // Row 1 is S2 on the default day. Using column(1).sourceColumn gives a visible cell, so
        // visualRect returns a real rectangle to click.
        const QRect second = view->visualRect(view->model()->index(1, form.grid()->column(1).sourceColumn));
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(form.opened, (QStringList{QString(), QStringLiteral("S2")}));
    }

    // Enter moves on; Alt and the button's letter runs it.
    void keys()
    {
        ReportForm form(dm(), definition(QStringLiteral("bbxsd")));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.activateWindow();
        form.startDateBox()->setFocus();
        // QTRY keeps checking because focus changes arrive through the event loop.
        QTRY_VERIFY(form.startDateBox()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(form.endDateBox()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
        QTRY_VERIFY(form.criterionBox(0)->hasFocus());
        // Enter moved the focus on without changing the date.
        QCOMPARE(form.endDateBox()->date(), QDate(2024, 5, 2));
        QCOMPARE(form.criterionBox(0)->currentText(), QStringLiteral("全部"));
        // With no run yet, the footer still shows its initial text.
        QCOMPARE(form.grid()->footerText(0), QStringLiteral("合计："));
        // The responder is in place before the run, so any message the run raises is collected.
        ScriptedResponder responder;
        // Alt+H matches the & letter of 汇总(&H) and triggers the run.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::AltModifier);
        QTRY_COMPARE(form.grid()->footerText(0), QStringLiteral("合计:(0条)"));
    }
};

QTEST_MAIN(TestReportForm)
#include "tst_reportform.moc"
