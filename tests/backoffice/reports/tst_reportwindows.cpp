/*
 * Covers the document and line report windows (ReportForm) reached from the main menu: their
 * placement, reuse of an open window, and a double-click on a row that opens the matching document
 * window loaded with that row's number. Each test starts from a fresh TestHome with the clock at
 * 2024-05-02 09:00, user 853 logged in and the back-office windows registered. Report rows come
 * from direct inserts into the document tables. open() clicks a menu item and fetches its window,
 * and doubleClickRow() acts as the user. One test swaps a factory in the global MenuWindows
 * registry for a local DocumentForm subclass and puts the old one back.
 */
#include "backoffice/documents/tsrd.h"
#include "backoffice/shell/tform1.h"
#include "backoffice/shell/windows.h"
#include "core/clock.h"
#include "core/documentkinds.h"
#include "core/ui/datagrid.h"
#include "core/ui/menuwindows.h"
#include "rules/documents/documentrecord.h"
#include "rules/reports/documentqueries.h"
#include "rules/reports/reportmodel.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "ui/documents/documentform.h"
#include "ui/reports/reportform.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTest>

namespace {

// A document window that joins the main menu after the reports were written, as the sales
// return window will.
class LaterReturnWindow : public DocumentForm
{
    Q_OBJECT
public:
    // Builds its record for the document kind "XTD"; the result of DocumentKinds::find is
    // dereferenced, so that kind must exist.
    explicit LaterReturnWindow(TDM_CS &dm)
        : DocumentForm(new DocumentRecord(dm, *DocumentKinds::find(QStringLiteral("XTD"))))
    {
    }

protected:
    // Left empty: the tests read only the number box and record(), not any shown fields.
    void showRecord() override {}
};

// Double-clicks the centre of the cell in the given row under the grid's first column, mapped to
// its model column through sourceColumn, as a user would.
void doubleClickRow(ReportForm *form, int row)
{
    QTableView *view = form->grid()->view();
    const QRect rect = view->visualRect(view->model()->index(row, form->grid()->column(0).sourceColumn));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
}

} // namespace

class TestReportWindows : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    TDM_CS &dm() { return m_home->dm(); }

    // Returns null when the menu item cannot be clicked, or when the window it opens is not a
    // ReportForm.
    ReportForm *open(Tform1 &w, const QString &menu)
    {
        if (!w.clickMenuItem(menu))
            return nullptr;
        return qobject_cast<ReportForm *>(w.openWindow(menu));
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        Clock::set(QDateTime(QDate(2024, 5, 2), QTime(9, 0)));
        m_home->loginAs(QStringLiteral("853"));
        registerBackOfficeWindows();
    }
    void cleanup() { m_home.reset(); }

    // Adds one row per definition in DocumentQueries and LineQueries, named by its menu id, so
    // each query added to those lists is checked without editing this test.
    void everyQueryIsInTheMainMenu_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("caption");
        for (const QVector<ReportDefinition> *list : {&DocumentQueries::all(), &LineQueries::all()})
            for (const ReportDefinition &d : *list)
                QTest::newRow(qPrintable(d.menuId)) << d.menuId << d.caption;
    }
    void everyQueryIsInTheMainMenu()
    {
        QFETCH(QString, menu);
        QFETCH(QString, caption);
        ScriptedResponder responder;
        Tform1 w(dm());
        w.resize(1100, 760);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ReportForm *form = open(w, menu);
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), caption);
        // Top left of the client area, as wide and high as it less 6 and 4, no maximise button.
        auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget());
        QVERIFY(sub);
        const QSize area = w.mdiArea()->viewport()->size();
        QCOMPARE(sub->geometry(), QRect(0, 0, area.width() - 6, area.height() - 4));
        QVERIFY(!(sub->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(sub->windowFlags() & Qt::WindowMinimizeButtonHint);
        // "退出" closes and frees it.
        form->action(QStringLiteral("退出[&E]"))->trigger();
        QTRY_VERIFY(!w.openWindow(menu));
        // No subwindow may be left in the MDI area after the exit.
        QVERIFY(w.mdiArea()->subWindowList().isEmpty());
    }

    // Opening it again brings the same window forward with its criteria and rows.
    void reopeningKeepsCriteriaAndRows()
    {
        // Two sales headers fall on the clock's day, one with SH 'T' and one with 'F'. The "已审核"
        // criterion is expected to keep just one of them.
        dm().db().execute(QStringLiteral("insert into XSD_ZB (ID, RQ, SH) values ('A', '2024-05-02 10:00:00', 'T'), "
                                         "('B', '2024-05-02 11:00:00', 'F')"));
        ScriptedResponder responder;
        Tform1 w(dm());
        w.show();
        ReportForm *form = open(w, QStringLiteral("CD_XSDCX"));
        form->criterionBox(0)->setCurrentText(QStringLiteral("已审核"));
        form->runReport();
        QCOMPARE(form->rows().rowCount(), 1);
        // The second open must return the same form, still holding the chosen criterion and its
        // single row, with only one subwindow in the area.
        QCOMPARE(open(w, QStringLiteral("CD_XSDCX")), form);
        QCOMPARE(form->criterionBox(0)->currentText(), QStringLiteral("已审核"));
        QCOMPARE(form->rows().rowCount(), 1);
        QCOMPARE(w.mdiArea()->subWindowList().size(), 1);
    }

    // Sales, income and expenses open in their own windows, loaded by the row's number.
    void doubleClickOpensTheDocument_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("insert");
        QTest::addColumn<QString>("line");
        // Each row gives a header insert that takes number, time and BZ, and for sales a detail
        // insert that takes the number; an empty detail statement means no lines are written.
        QTest::newRow("sales") << "CD_XSDCX" << "CD_XSD"
                               << "insert into XSD_ZB (ID, RQ, KHBM, KHMC, SH, BZ) values (?, ?, '999', '零售客户', 'F', ?)"
                               << "insert into XSD_MX (ID, SPBM, SPMC, SL, DJ, JE) values (?, '01', '牛奶', 1, 3, 3)";
        QTest::newRow("income") << "CD_SRDCX" << "CD_SRD"
                                << "insert into SRD_ZB (ID, RQ, BZ, XM, JE) values (?, ?, ?, '房租', 10)" << "";
        QTest::newRow("expense") << "CD_ZCDCX" << "CD_ZCD"
                                 << "insert into ZCD_ZB (ID, RQ, BZ, XM, JE) values (?, ?, ?, '水电', 20)" << "";
    }
    void doubleClickOpensTheDocument()
    {
        QFETCH(QString, query);
        QFETCH(QString, document);
        QFETCH(QString, insert);
        QFETCH(QString, line);
        const QStringList numbers{QStringLiteral("2024050285300001"), QStringLiteral("2024050285300002")};
        // Both headers fall on the clock's day; BZ "早" and "晚" tell the two loaded records apart.
        dm().db().execute(insert, {numbers.at(0), QStringLiteral("2024-05-02 08:00:00"), QStringLiteral("早")});
        dm().db().execute(insert, {numbers.at(1), QStringLiteral("2024-05-02 23:59:00"), QStringLiteral("晚")});
        for (const QString &number : numbers)
            if (!line.isEmpty())
                dm().db().execute(line, {number});
        ScriptedResponder responder;
        Tform1 w(dm());
        w.show();
        ReportForm *form = open(w, query);
        form->runReport();
        QCOMPARE(form->rows().rowCount(), 2);
        // Row 1 is expected to hold the 23:59 header, so the opened document must show that
        // header's number and BZ "晚".
        doubleClickRow(form, 1);
        auto *opened = qobject_cast<DocumentForm *>(w.openWindow(document));
        QVERIFY(opened);
        QCOMPARE(opened->numberBox()->text(), QStringLiteral("2024050285300002"));
        QCOMPARE(opened->record().header(QStringLiteral("BZ")).toString(), QStringLiteral("晚"));
        // Again from the other row: the same window takes the new number.
        doubleClickRow(form, 0);
        QCOMPARE(w.openWindow(document), opened);
        QCOMPARE(opened->record().header(QStringLiteral("BZ")).toString(), QStringLiteral("早"));
    }

    // A document window registered later is opened without any change to the reports.
    void doubleClickOpensAWindowRegisteredLater()
    {
        // Both return headers have SH 'T', but only X2 has a detail line. In the header query and
        // in the line query alike, the last row is expected to be X2.
        dm().db().execute(QStringLiteral("insert into XTD_ZB (ID, RQ, KHMC, SH) values ('X1', '2024-05-02 10:00:00', '甲', 'T'), "
                                         "('X2', '2024-05-02 11:00:00', '乙', 'T')"));
        dm().db().execute(QStringLiteral("insert into XTD_MX (ID, SPBM) values ('X2', '01')"));
        const QString item = QStringLiteral("CD_XTD");
        // The registry is global, so the old factory, which may be empty, is kept and restored at
        // the end.
        const MenuWindows::WindowFactory before = MenuWindows::window(item);
        // From here the CD_XTD item builds a LaterReturnWindow, a type the report code does not
        // name.
        MenuWindows::registerWindow(item, [](MainMenuHost &host) -> QWidget * { return new LaterReturnWindow(host.dataModule()); });
        ScriptedResponder responder;
        Tform1 w(dm());
        w.show();
        for (const QString &query : {QStringLiteral("CD_XTDCX"), QStringLiteral("CD_XTDMXCX")}) {
            ReportForm *form = open(w, query);
            form->runReport();
            // The last row is X2 in both queries.
            doubleClickRow(form, form->rows().rowCount() - 1);
            auto *returns = qobject_cast<LaterReturnWindow *>(w.openWindow(item));
            QVERIFY(returns);
            QCOMPARE(returns->numberBox()->text(), QStringLiteral("X2"));
            QCOMPARE(returns->record().header(QStringLiteral("KHMC")).toString(), QStringLiteral("乙"));
            // Clearing the number lets the second pass show that the double-click loads X2 again
            // rather than keeping what the first pass left.
            returns->numberBox()->clear();
        }
        // Puts the previous factory back, or removes the item if none was registered before.
        if (before)
            MenuWindows::registerWindow(item, before);
        else
            MenuWindows::unregister(item);
    }

    // Nothing opens while the item of the document is closed to the user, and a double-click on
    // an empty grid opens the document window with no number.
    void rightsAndEmptyGrids()
    {
        dm().db().execute(QStringLiteral("insert into SRD_ZB (ID, XM, RQ, JE) values ('S1', '房租', '2024-05-02 08:00:00', 10)"));
        // Of the business menu only "费用支出单" (item 12 of menu 3) is open; every report is.
        dm().db().execute(QStringLiteral("insert into BM_YG (BM, MC, QX1, QX2, QX3, QX4, QXQT) values "
                                         "('101', '会计', '', '', '322,', '', '')"));
        // Logging in as 101 replaces the rights of user 853 for the rest of this test.
        m_home->loginAs(QStringLiteral("101"));
        ScriptedResponder responder;
        Tform1 w(dm());
        w.show();
        // The income document item is closed to user 101, so the double-click on the income row
        // must open nothing.
        QVERIFY(!w.menuAction(QStringLiteral("CD_SRD"))->isEnabled());
        ReportForm *income = open(w, QStringLiteral("CD_SRDCX"));
        QVERIFY(income);
        income->runReport();
        doubleClickRow(income, 0);
        QVERIFY(!w.openWindow(QStringLiteral("CD_SRD")));

        ReportForm *expense = open(w, QStringLiteral("CD_ZCDCX"));
        // No expense rows were inserted, so a point near the top left of the viewport lands on an
        // empty grid.
        QTest::mouseDClick(expense->grid()->view()->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
        // The expense window still opens, but with an empty number box.
        auto *opened = qobject_cast<TOtherMoneyForm *>(w.openWindow(QStringLiteral("CD_ZCD")));
        QVERIFY(opened);
        QCOMPARE(opened->numberBox()->text(), QString());
        // Both the refused double-click and the empty-grid double-click must stay silent.
        QVERIFY(responder.messages().isEmpty());
    }
};

QTEST_MAIN(TestReportWindows)
#include "tst_reportwindows.moc"
