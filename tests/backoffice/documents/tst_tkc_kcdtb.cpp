/*
 * Tests the stock detail window TKC_KCDTB. init seeds two categories, three goods and four stock
 * rows: 0001/A 10, 0001/B 0, 0002/A −1 and 0201/A 3. The tests cover the category tree, the range
 * box, the filter, deleting zero stock, hiding the cost column for a user with right 11 only,
 * printing with and without a template, and opening the window and its summary from the main
 * window. The footer of column 0 carries the row count that several checks read.
 */
#include "backoffice/documents/tkc_kcdtb.h"
#include "backoffice/shell/tform1.h"
#include "backoffice/shell/windows.h"
#include "core/database.h"
#include "core/ui/datagrid.h"
#include "core/ui/filedialogs.h"
#include "core/ui/menuwindows.h"
#include "rules/reports/reportmodel.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "tests/support/xlsxbook.h"
#include "ui/report/reportoutput.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

class TestStockDetailForm : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    Database &db() { return m_home->dm().db(); }
    // Column 0's footer holds the row count, as in 合计:(3条).
    static QString footer(const TKC_KCDTB &form) { return form.grid()->footerText(0); }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_home->loginAs(QStringLiteral("853"));
        db().execute(QStringLiteral("insert into BM_SPLB (BM, MC) values ('01', '乳品'), ('02', '粮油')"));
        db().execute(QStringLiteral("insert into BM_SP (BM, MC, JP, LB, SJ1) values ('0001', '牛奶', 'NN', '01', 3), "
                                    "('0002', '奶酪', 'NL', '01', 9), ('0201', '面粉', 'MF', '02', 4)"));
        // Only 0001/B has zero stock. The default range hides it, giving 3 rows and a KCJE total
        // of 50 − 9 + 6 = 47.
        db().execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, KCSL, KCJE, CBJJ) values "
                                    "('0001', 'A', 10, 50, 5), ('0001', 'B', 0, 2, 5), ('0002', 'A', -1, -9, 9), "
                                    "('0201', 'A', 3, 6, 2)"));
    }
    void cleanup() { m_home.reset(); }

    void listsByCategoryRangeAndFilter()
    {
        ScriptedResponder responder;
        TKC_KCDTB form(m_home->dm());
        form.show();
        QTreeWidgetItem *root = form.tree()->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("商品类别"));
        QCOMPARE(root->child(0)->text(0), QStringLiteral("01.乳品"));
        QCOMPARE(form.rangeBox()->currentText(), QStringLiteral("不显示数量为零的商品"));
        QCOMPARE(footer(form), QStringLiteral("合计:(3条)"));
        QCOMPARE(form.grid()->footerText(form.grid()->columnIndex(QStringLiteral("KCJE"))), QStringLiteral("47.00"));

        // 全部商品 shows all 4 rows; category 01 then keeps 0001/A, 0001/B and 0002/A, giving 3.
        form.rangeBox()->setCurrentText(QStringLiteral("全部商品"));
        QCOMPARE(footer(form), QStringLiteral("合计:(4条)"));
        form.tree()->setCurrentItem(root->child(0));
        QCOMPARE(footer(form), QStringLiteral("合计:(3条)"));

        // The filter narrows the rows shown, not the count.
        QTest::keyClicks(form.filterBox(), QStringLiteral("nl"));
        QCOMPARE(form.rows().rowCount(), 1);
        QCOMPARE(footer(form), QStringLiteral("合计:(3条)"));
        form.filterBox()->clear();

        // Asked first: "否" keeps the zero rows.
        responder.enqueue(Messages::Answer::No);
        QTest::mouseClick(form.deleteZeroButton(), Qt::LeftButton);
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("您确信要删除全部零库存记录吗？")});
        QCOMPARE(responder.messages().last().preselected, Messages::Answer::No);
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from KC_KCDTB")).toInt(), 4);
        responder.clear();
        // With no answer queued the click goes through. Only 0001/B is removed, leaving 3 rows in
        // the table and 2 under category 01.
        QTest::mouseClick(form.deleteZeroButton(), Qt::LeftButton);
        QCOMPARE(footer(form), QStringLiteral("合计:(2条)"));
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from KC_KCDTB")).toInt(), 3);
        // Nothing shows the summary yet: the button does nothing.
        responder.clear();
        QTest::mouseClick(form.summaryButton(), Qt::LeftButton);
        QVERIFY(responder.texts().isEmpty());
        // The screenshot is saved only when TALVORO_SHOTS names a directory.
        if (!qEnvironmentVariableIsEmpty("TALVORO_SHOTS"))
            form.grab().save(QDir(qEnvironmentVariable("TALVORO_SHOTS")).filePath(QStringLiteral("kcdtb.png")));
    }

    // Right 11 without 10: 库存金额 stays, 成本均价 goes from the grid and the workbook.
    void costHiddenInGridAndExport()
    {
        // This user holds right 11 only, so 101 logs in without 10.
        db().execute(QStringLiteral("insert into BM_YG (BM, MC, QXQT) values ('101', '仓管', 'QX-11,')"));
        m_home->loginAs(QStringLiteral("101"));
        TKC_KCDTB form(m_home->dm());
        form.show();
        const DataGrid *grid = form.grid();
        QVERIFY(!grid->isColumnVisible(grid->columnIndex(QStringLiteral("CBJJ"))));
        QVERIFY(grid->isColumnVisible(grid->columnIndex(QStringLiteral("KCJE"))));

        const QString path = m_home->file(QStringLiteral("stock.xlsx"));
        // The dialog handler returns the path without showing a dialog and is reset right after
        // the export.
        FileDialogs::setHandler([&](FileDialogs::Kind, const QString &, const QString &, const QString &) { return path; });
        form.action(QStringLiteral("导出[&O]"))->trigger();
        FileDialogs::setHandler({});
        XlsxBook book;
        QVERIFY2(book.open(path), qPrintable(book.error()));
        // The title is in A1 and the column labels are in row 2.
        QCOMPARE(book.text(QStringLiteral("A1")), QStringLiteral("库存明细表"));
        QStringList labels;
        for (const QString &ref : book.cellsOfRow(2))
            labels << book.text(ref);
        QVERIFY(labels.contains(QStringLiteral("库存金额")));
        QVERIFY(labels.contains(QStringLiteral("售价一")));
        QVERIFY(!labels.contains(QStringLiteral("成本均价")));
    }

    void printsWithTemplateOrAsTable()
    {
        QList<Report::RenderedReport> shown;
        // Rendered reports are collected here instead of being output; returning true reports each
        // one as handled.
        ReportOutput::setHandler([&](ReportOutput::Action, const Report::RenderedReport &r) {
            shown << r;
            return true;
        });
        ScriptedResponder responder;
        TKC_KCDTB form(m_home->dm());
        form.show();
        // With no template file present, the table is printed as it stands: landscape and with no
        // message.
        form.action(QStringLiteral("打印[&P]"))->trigger();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("库存明细表"));
        QVERIFY(shown.first().landscape);
        QVERIFY(responder.texts().isEmpty());

        // Once the template is copied into the home's PrintFormat folder, the second print uses
        // it, its page shows 面粉, and 打印成功 is reported.
        QVERIFY(QFile::copy(QStringLiteral(TALVORO_STARTER_TEMPLATES "/库存明细表打印格式.frf"),
                            m_home->file(QStringLiteral("PrintFormat/库存明细表打印格式.frf"))));
        form.action(QStringLiteral("打印[&P]"))->trigger();
        ReportOutput::setHandler({});
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown.last().pages.first().texts().contains(QStringLiteral("面粉")));
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("打印成功")});
    }

    // The main window's item opens the table; its "汇总统计" shows what joins under the summary's name.
    void summaryJoinsUnderItsName()
    {
        registerBackOfficeWindows();
        // A label is registered under the summary id and unregistered at the end, so the
        // registration does not outlast this test.
        MenuWindows::registerWindow(MenuWindows::StockDetailSummaryId,
                                    [](MainMenuHost &) -> QWidget * { return new QLabel(QStringLiteral("库存明细汇总")); });
        ScriptedResponder responder;
        Tform1 w(m_home->dm());
        w.show();
        QVERIFY(w.clickMenuItem(QStringLiteral("CD_KCMX")));
        auto *form = qobject_cast<TKC_KCDTB *>(w.openWindow(QStringLiteral("CD_KCMX")));
        QVERIFY(form);
        // Unlike the earlier click, which had nothing registered, this one must open a window
        // under the summary id.
        QTest::mouseClick(form->summaryButton(), Qt::LeftButton);
        QVERIFY(w.openWindow(MenuWindows::StockDetailSummaryId));
        MenuWindows::unregister(MenuWindows::StockDetailSummaryId);
    }
};

QTEST_MAIN(TestStockDetailForm)
#include "tst_tkc_kcdtb.moc"
