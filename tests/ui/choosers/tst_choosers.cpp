/*
 * Drives the customer, supplier, goods and stock choosers through keys, clicks and direct calls
 * against a TestHome database. Most tests register a RecordingTarget or LineTableTarget under a
 * caller key in ChooserTargets and set the matching caller global. A pick then shows up as the
 * target's log or its lines. cleanup() empties the reload bill lists and the file dialog handler
 * after every test, so that state shared between tests does not carry over.
 */
#include "core/choosertargets.h"
#include "core/goodschoosers.h"
#include "core/partnerchoosers.h"
#include "core/runvalues.h"
#include "core/ui/datagrid.h"
#include "core/ui/filedialogs.h"
#include "tests/support/choosertesting.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "tests/support/xlsxbook.h"
#include "ui/choosers/txspx.h"
#include "ui/choosers/txspxxs.h"
#include "ui/choosers/txzghs.h"
#include "ui/choosers/txzkh.h"
#include "ui/choosers/txzsp.h"
#include "ui/choosers/txzsp_xs.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QStringListModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

using namespace ChooserFixture;

namespace {
// Reads the view's model rather than the screen, so rows count even when they are not painted.
// Column 0 is the one the tests compare as the code.
QStringList listed(const QTableView *view, int column = 0)
{
    QStringList out;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        out << view->model()->index(r, column).data().toString();
    return out;
}

// The text the chooser's grid shows for a field of a row.
QString shown(ChooserDialog &chooser, int row, const QString &field)
{
    DataGrid *grid = chooser.grid();
    // The field's grid column can sit at another index than its model column, so sourceColumn
    // picks the model section that holds the value.
    const int section = grid->column(grid->columnIndex(field)).sourceColumn;
    return grid->gridModel()->index(row, section).data().toString();
}

void doubleClickRow(QTableView *view, int row)
{
    // visualRect only has a real geometry once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    const QRect cell = view->visualRect(view->model()->index(row, 0));
    // The single click makes the row current before the double click arrives.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

void typeText(QWidget *widget, const QString &text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::KeyAction::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// A document window's quick entry box as the quick choosers hand the focus back to it.
class EntryWindow : public LineTableTarget
{
public:
    QWidget window;
    QLineEdit *entry = new QLineEdit(&window);
    // Besides the base class's reset, it clears the entry box and gives it the focus again. The
    // quick stock chooser test can then check that the focus comes back there.
    void resetQuickEntry() override
    {
        LineTableTarget::resetQuickEntry();
        entry->clear();
        window.activateWindow();
        entry->setFocus();
    }
};
} // namespace

class TestChoosers : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        ReceiptReloadBills.clear();
        PaymentReloadBills.clear();
        FileDialogs::setHandler({});
    }

    void customerChooserOpensFilteredAndEmptiesOnClose()
    {
        TestHome home;
        const Database &db = home.dm().db();
        addCustomer(db, QStringLiteral("0001"), QStringLiteral("张三"), QStringLiteral("ZS"), 8);
        addCustomer(db, QStringLiteral("0012"), QStringLiteral("王五"), QStringLiteral("WW"));
        Txzkh chooser(home.dm());
        QCOMPARE(chooser.windowTitle(), QStringLiteral("客户选择"));
        QCOMPARE(chooser.size(), QSize(708, 465));
        RecordingTarget receipt;
        auto registration = ChooserTargets::customers().add(QStringLiteral("TSKD"), &receipt);
        // This customer is added after the chooser is built. Its appearing on the second showing
        // shows that the list is read again when the chooser is shown.
        addCustomer(db, QStringLiteral("0100"), QStringLiteral("赵六"), QStringLiteral("ZL"));

        // The receipt's lookup puts the typed code into the filter box before showing.
        CustomerChooserCaller = QStringLiteral("TSKD");
        chooser.filterBox()->setText(QStringLiteral("001"));
        chooser.show();
        QCOMPARE(listed(chooser.view()), (QStringList{"0001", "0012"}));
        // Down moves from 0001 to 0012 and Return picks it. The receipt target gets the code, the
        // name with reload=T, and the balance.
        QTest::keyClick(chooser.view(), Qt::Key_Down);
        QTest::keyClick(chooser.view(), Qt::Key_Return);
        QCOMPARE(receipt.log, (QStringList{"code=0012", "name=王五 reload=T", "balance=0"}));
        QVERIFY(!chooser.isVisible());
        QCOMPARE(chooser.result(), int(QDialog::Accepted));
        QVERIFY(chooser.filterBox()->text().isEmpty());

        // Opened again by a button: the whole current list, the walk-in customer included.
        chooser.show();
        QCOMPARE(listed(chooser.view()), (QStringList{"0001", "0012", "0100", "999"}));
        // Escape rejects. The log still has its 3 lines, so a cancel writes nothing.
        QTest::keyClick(chooser.filterBox(), Qt::Key_Escape);
        QVERIFY(!chooser.isVisible());
        QCOMPARE(chooser.result(), int(QDialog::Rejected));
        QCOMPARE(receipt.log.size(), 3);
    }

    void salesLookupOpensModallyWithTheTypedCode()
    {
        TestHome home;
        addCustomer(home.dm().db(), QStringLiteral("0001"), QStringLiteral("张三"), QStringLiteral("ZS"));
        addCustomer(home.dm().db(), QStringLiteral("0002"), QStringLiteral("李四"), QStringLiteral("LS"));
        Txzkh chooser(home.dm());
        RecordingTarget sales;
        auto registration = ChooserTargets::customers().add(QStringLiteral("TXSD"), &sales);
        QStringList shownRows;
        // A zero-delay shot runs inside choose()'s modal loop. It records the rows shown and
        // presses Return in the filter box, which picks the only row.
        QTimer::singleShot(0, &chooser, [&] {
            shownRows = listed(chooser.view());
            QTest::keyClick(chooser.filterBox(), Qt::Key_Return);
        });
        // choose() sets the caller and filters by "2", which only 0002 matches. The sales target
        // is given reload= empty, where the receipt got T.
        QCOMPARE(chooser.choose(QStringLiteral("TXSD"), QStringLiteral("2")), int(QDialog::Accepted));
        QCOMPARE(CustomerChooserCaller, QStringLiteral("TXSD"));
        QCOMPARE(shownRows, QStringList{"0002"});
        QCOMPARE(sales.log, (QStringList{"code=0002", "name=李四 reload="}));
    }

    void plusPicksFromTheFilterBoxAndEmptyListWritesNothing()
    {
        TestHome home;
        addCustomer(home.dm().db(), QStringLiteral("0001"), QStringLiteral("张三"), QStringLiteral("ZS"), 0, 40);
        Txzkh chooser(home.dm());
        RecordingTarget redemption;
        auto registration = ChooserTargets::customers().add(QStringLiteral("TDXD"), &redemption);
        CustomerChooserCaller = QStringLiteral("TDXD");
        chooser.show();
        // "nobody" leaves no rows. "+" and Return on the empty list write nothing and keep the
        // dialog open.
        typeText(chooser.filterBox(), QStringLiteral("nobody"));
        QCOMPARE(chooser.view()->model()->rowCount(), 0);
        typeText(chooser.filterBox(), QStringLiteral("+"));
        QTest::keyClick(chooser.view(), Qt::Key_Return);
        QVERIFY(redemption.log.isEmpty());
        QVERIFY(chooser.isVisible());

        // "zs" finds 张三 by its code ZS, and "+" typed into the filter box picks at once and
        // closes.
        chooser.filterBox()->setText(QStringLiteral("zs"));
        typeText(chooser.filterBox(), QStringLiteral("+"));
        QCOMPARE(redemption.log, (QStringList{"code=0001", "name=张三 reload=", "points=40"}));
        QVERIFY(!chooser.isVisible());
        QVERIFY(chooser.filterBox()->text().isEmpty());
    }

    void supplierChooserEmptiesFilterOnShowAndSwitchesPayment()
    {
        TestHome home;
        addSupplier(home.dm().db(), QStringLiteral("G01"), QStringLiteral("甲供货商"));
        addSupplier(home.dm().db(), QStringLiteral("G02"), QStringLiteral("乙供货商"));
        Txzghs chooser(home.dm());
        QCOMPARE(chooser.windowTitle(), QStringLiteral("供货商选择"));
        RecordingTarget payment;
        auto registration = ChooserTargets::suppliers().add(QStringLiteral("TFKD"), &payment);
        SupplierChooserCaller = QStringLiteral("TFKD");
        chooser.filterBox()->setText(QStringLiteral("G01"));
        chooser.show();
        // Unlike the customer chooser, this chooser empties its filter box when shown, so both
        // suppliers are listed.
        QVERIFY(chooser.filterBox()->text().isEmpty());
        QCOMPARE(listed(chooser.view(), 1), (QStringList{"甲供货商", "乙供货商"}));
        // Row 1 is G02, as column 1 lists the names in code order.
        doubleClickRow(chooser.view(), 1);
        QCOMPARE(payment.log, (QStringList{"code=G02", "name=乙供货商 reload=T"}));
        QVERIFY(!chooser.isVisible());
    }

    void typingGoesToTheFilter_data()
    {
        QTest::addColumn<QString>("chooser");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("customer") << "customer" << "王" << QStringList{"0012"};
        QTest::newRow("supplier") << "supplier" << "G02" << QStringList{"G02"};
        QTest::newRow("goods") << "goods" << "1002" << QStringList{"1002"};
        // "200" narrows the stock list to 2001.
        QTest::newRow("stock") << "stock" << "200" << QStringList{"2001"};
    }
    // Every chooser with a filter opens with the keyboard in it, and what is typed while the list
    // has the keyboard goes there too: the list narrows, it never only jumps to a row.
    void typingGoesToTheFilter()
    {
        QFETCH(QString, chooser);
        QFETCH(QString, typed);
        QFETCH(QStringList, rows);
        TestHome home;
        const Database &db = home.dm().db();
        addShop(db);
        addCustomer(db, QStringLiteral("0001"), QStringLiteral("张三"), QStringLiteral("ZS"));
        addCustomer(db, QStringLiteral("0012"), QStringLiteral("王五"), QStringLiteral("WW"));
        addSupplier(db, QStringLiteral("G01"), QStringLiteral("甲供货商"));
        addSupplier(db, QStringLiteral("G02"), QStringLiteral("乙供货商"));
        std::unique_ptr<ChooserDialog> dialog;
        QLineEdit *filter = nullptr;
        if (chooser == QLatin1String("customer")) {
            auto *d = new Txzkh(home.dm());
            filter = d->filterBox();
            dialog.reset(d);
        } else if (chooser == QLatin1String("supplier")) {
            auto *d = new Txzghs(home.dm());
            filter = d->filterBox();
            dialog.reset(d);
        } else if (chooser == QLatin1String("goods")) {
            auto *d = new TXZSP(home.dm());
            filter = d->filterBox();
            dialog.reset(d);
        } else {
            auto *d = new TXZSP_XS(home.dm());
            filter = d->filterBox();
            dialog.reset(d);
        }
        dialog->show();
        // Without an active window the focus widget is not reported.
        QApplication::setActiveWindow(dialog.get());
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(filter));
        // The first character is typed while the list has the focus. The focus has to move to the
        // filter, and the filter must end up holding every typed character, the first one
        // included.
        dialog->view()->setFocus();
        typeText(dialog->view(), typed.left(1));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(filter));
        typeText(QApplication::focusWidget(), typed.mid(1));
        QCOMPARE(filter->text(), typed);
        QCOMPARE(listed(dialog->view()), rows);
        // Closes the dialog before the unique_ptr deletes it.
        dialog->reject();
    }

    void saveButtonCommitsNothingAndSaysSo()
    {
        TestHome home;
        ScriptedResponder responder;
        Txzghs chooser(home.dm());
        // A save with nothing entered is still reported as a success.
        chooser.save();
        QCOMPARE(responder.texts(), QStringList{"保存成功！"});
    }

    void stockTreeChooserShowsTreeAndZeroStockBox()
    {
        TestHome home;
        addShop(home.dm().db());
        // The "#0.00" price format makes the stock -3 show as "-3.00" and the price 9.9 as "9.90".
        home.dm().PriceFormat = QStringLiteral("#0.00");
        TXZSP_XS chooser(home.dm());
        QVERIFY(!chooser.zeroStockBox()->isChecked());
        // The move is overridden: showing places the chooser at 0,0.
        chooser.move(200, 100);
        chooser.show();
        QCOMPARE(chooser.pos(), QPoint(0, 0));
        QCOMPARE(chooser.size(), QSize(900, 565));
        QTreeWidgetItem *root = chooser.tree()->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("商品类别"));
        QCOMPARE(root->childCount(), 3);
        QCOMPARE(root->child(2)->text(0), QStringLiteral("02.日用"));
        QVERIFY(root->isExpanded());
        QCOMPARE(chooser.tree()->currentItem(), root);
        QCOMPARE(listed(chooser.view()), (QStringList{"1001", "1002", "2001"}));
        QCOMPARE(shown(chooser, 1, QStringLiteral("KCSL")), QStringLiteral("-3.00"));
        QCOMPARE(shown(chooser, 2, QStringLiteral("LSJ")), QStringLiteral("9.90"));
        QCOMPARE(shown(chooser, 0, QStringLiteral("YXQZ")), QStringLiteral("2025-06-30"));
        QVERIFY(!chooser.grid()->isColumnVisible(chooser.grid()->columnIndex(QStringLiteral("CBJJ"))));

        // Ticking the zero-stock box adds a second 1001 row. Selecting the category narrows the
        // list to the two 1001 rows, and unticking leaves one. The last click ticks the box again,
        // so it is checked for the next showing.
        QTest::mouseClick(chooser.zeroStockBox(), Qt::LeftButton);
        QCOMPARE(listed(chooser.view()), (QStringList{"1001", "1001", "1002", "2001"}));
        chooser.tree()->setCurrentItem(root->child(1));
        QCOMPARE(listed(chooser.view()), (QStringList{"1001", "1001"}));
        QTest::mouseClick(chooser.zeroStockBox(), Qt::LeftButton);
        QCOMPARE(listed(chooser.view()), (QStringList{"1001"}));
        QTest::mouseClick(chooser.zeroStockBox(), Qt::LeftButton);

        // Enter moves on and does not pick.
        RecordingTarget stocktake;
        auto registration = ChooserTargets::goodsLines().add(QStringLiteral("tpdd"), &stocktake);
        StockGoodsChooserCaller = QStringLiteral("tpdd");
        chooser.activateWindow();
        chooser.filterBox()->setFocus();
        // Return in the filter box does not pick, so the target's log stays empty.
        QTest::keyClick(chooser.filterBox(), Qt::Key_Return);
        QVERIFY(chooser.isVisible());
        QVERIFY(stocktake.log.isEmpty());

        // The next showing starts again from the root, unfiltered, with the box as it was.
        chooser.reject();
        chooser.show();
        QVERIFY(chooser.zeroStockBox()->isChecked());
        QCOMPARE(chooser.tree()->currentItem(), chooser.tree()->topLevelItem(0));
        // 4 rows: the whole list from the root, zero-stock rows included, since the box stayed
        // ticked.
        QCOMPARE(chooser.view()->model()->rowCount(), 4);

        // "+" typed into the filter box picks at once.
        typeText(chooser.filterBox(), QStringLiteral("mj+"));
        QCOMPARE(stocktake.log, (QStringList{"edit", "SPBM=2001", "SCPH=M1", "YXQZ=", "JE=42", "SL=7", "XSL=7",
                                             "XJE=6", "post"}));
        QVERIFY(!chooser.isVisible());
        QCOMPARE(chooser.result(), int(QDialog::Accepted));
    }

    void goodsTreeChooserPicksByDoubleClick()
    {
        TestHome home;
        addShop(home.dm().db());
        TXZSP chooser(home.dm());
        RecordingTarget receipt;
        auto registration = ChooserTargets::goodsLines().add(QStringLiteral("trkd"), &receipt);
        GoodsChooserCaller = QStringLiteral("trkd");
        chooser.show();
        QCOMPARE(listed(chooser.view()), (QStringList{"1001", "1002", "2001"}));
        typeText(chooser.filterBox(), QStringLiteral("n"));
        QCOMPARE(listed(chooser.view()), (QStringList{"1002"}));
        doubleClickRow(chooser.view(), 0);
        QCOMPARE(receipt.log, (QStringList{"edit", "SPBM=1002", "post"}));
        QVERIFY(!chooser.isVisible());
    }

    void exportWritesTheFilteredListOrStopsOnCancel()
    {
        TestHome home;
        addShop(home.dm().db());
        ScriptedResponder responder;
        TXZSP chooser(home.dm());
        chooser.show();
        chooser.filterBox()->setText(QStringLiteral("00"));
        // The export takes what is shown: the "00" filter within the first category.
        chooser.tree()->setCurrentItem(chooser.tree()->topLevelItem(0)->child(0));

        QString suggested;
        // A handler returning an empty path stands for a cancelled file dialog. It also records
        // the suggested file name.
        FileDialogs::setHandler([&](FileDialogs::Kind, const QString &, const QString &file, const QString &) {
            suggested = file;
            return QString();
        });
        chooser.exportList();
        QCOMPARE(suggested, QStringLiteral("商品资料.xlsx"));
        QCOMPARE(responder.texts(), QStringList{"保存成功！"});
        // The pattern also matches names that only start with a .xlsx name, so no partial file may
        // be left either.
        QVERIFY(QDir(home.path()).entryList({"*.xlsx*"}).isEmpty());

        responder.clear();
        const QString path = home.file(QStringLiteral("商品资料.xlsx"));
        FileDialogs::setHandler([&](FileDialogs::Kind, const QString &, const QString &, const QString &) { return path; });
        chooser.exportList();
        QCOMPARE(responder.texts(), (QStringList{"保存成功！", "导出成功!"}));
        XlsxBook book;
        QVERIFY2(book.open(path), qPrintable(book.error()));
        // Row 1 holds the field names and rows 2 and 3 the two goods shown.
        QCOMPARE(book.lastRow(), 3);
        QStringList names;
        // cellsOfRow gives the refs in column order, so the header compares in that order.
        for (const QString &ref : book.cellsOfRow(1))
            names << book.text(ref);
        QCOMPARE(names, (QStringList{"BM", "MC", "TXM", "XH", "DW", "JX", "SCCJ", "BZ", "JJ", "LSJ", "SJ1", "SJ2",
                                     "SJ3", "SJ4", "SJ5", "JP", "LB"}));
        QCOMPARE(book.text("A2"), QStringLiteral("1001"));
        QCOMPARE(book.text("B2"), QStringLiteral("苏打饼干"));
        QCOMPARE(book.text("C2"), QStringLiteral("6901"));
        // Column J is the tenth field, LSJ.
        QCOMPARE(book.text("J2"), QStringLiteral("3.5"));
        QCOMPARE(book.text("A3"), QStringLiteral("1002"));

        responder.clear();
        // The folder "missing" does not exist, so the write fails and no file may appear.
        const QString nowhere = home.file(QStringLiteral("missing/商品资料.xlsx"));
        FileDialogs::setHandler([&](FileDialogs::Kind, const QString &, const QString &, const QString &) { return nowhere; });
        chooser.exportList();
        // Two messages: the save success, then the export failure.
        QCOMPARE(responder.texts().size(), 2);
        // The failure says why, naming the file.
        QVERIFY(responder.texts().at(1).startsWith(QStringLiteral("文件导出失败！\n")));
        QVERIFY(responder.texts().at(1).contains(nowhere));
        QVERIFY(!QFile::exists(nowhere));
    }

    void quickStockChooserInsertsAboveCurrentLineAndReturnsFocus()
    {
        TestHome home;
        addShop(home.dm().db());
        EntryWindow sales;
        sales.lines = {{{"SPBM", "A"}}, {{"SPBM", "B"}}};
        sales.current = 1;
        sales.entry->setText(QStringLiteral("mj"));
        sales.window.show();
        auto registration = ChooserTargets::goodsLines().add(QStringLiteral("txsd"), &sales);
        Txspxxs chooser(home.dm());
        // The entry's text "mj" becomes the filter, so only 2001 is listed.
        chooser.showFor(QStringLiteral("txsd"), sales.entry->text());
        QVERIFY(chooser.isVisible());
        // Not modal and kept on top, so the document window behind it stays usable.
        QVERIFY(!chooser.isModal());
        QVERIFY(chooser.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(QuickStockGoodsChooserCaller, QStringLiteral("txsd"));
        QCOMPARE(listed(chooser.view()), QStringList{"2001"});
        QTest::keyClick(chooser.view(), Qt::Key_Return);
        QVERIFY(!chooser.isVisible());
        QCOMPARE(sales.codes(), (QStringList{"A", "2001", "B"}));
        QCOMPARE(sales.lines.at(1).value("SCPH").toString(), QStringLiteral("M1"));
        QVERIFY(sales.entry->text().isEmpty());
        // QTRY_COMPARE because activation and focus are not expected to be in place at once, so
        // the check is retried.
        QTRY_COMPARE(QApplication::focusWidget(), sales.entry);
    }

    void quickGoodsChooserPicksWithPlus()
    {
        TestHome home;
        addShop(home.dm().db());
        LineTableTarget receipt;
        auto registration = ChooserTargets::goodsLines().add(QStringLiteral("trkd"), &receipt);
        Txspx chooser(home.dm());
        // "69" lists all three goods.
        chooser.showFor(QStringLiteral("trkd"), QStringLiteral("69"));
        QCOMPARE(listed(chooser.view()), (QStringList{"1001", "1002", "2001"}));
        QCOMPARE(shown(chooser, 2, QStringLiteral("MC")), QStringLiteral("毛巾"));
        // Down moves to row 1, 1002, and "+" typed into the list picks it and resets the target's
        // quick entry.
        QTest::keyClick(chooser.view(), Qt::Key_Down);
        typeText(chooser.view(), QStringLiteral("+"));
        QCOMPARE(receipt.codes(), QStringList{"1002"});
        QVERIFY(receipt.entryReset);
        QVERIFY(!chooser.isVisible());
    }

    void labelListsPrivateChooserOnlyAccepts()
    {
        TestHome home;
        QWidget labels;
        QStringListModel candidates({QStringLiteral("1001"), QStringLiteral("1002")});
        // CreateChooser makes a new chooser under `labels`, not the shared xspx instance.
        Txspx *chooser = Txspx::CreateChooser(home.dm(), &labels);
        QVERIFY(xspx != chooser);
        QCOMPARE(chooser->windowTitle(), QStringLiteral("商品选择"));
        // The chooser lists the two candidates instead of its own rows.
        chooser->useList(&candidates);
        QuickGoodsChooserCaller = QStringLiteral("tTXM");
        chooser->show();
        QTest::keyClick(chooser->view(), Qt::Key_Down);
        // No target is registered under tTXM. The test checks only that Return accepts, with row 1
        // current.
        QTest::keyClick(chooser->view(), Qt::Key_Return);
        QCOMPARE(chooser->result(), int(QDialog::Accepted));
        QCOMPARE(chooser->currentRow(), 1);
    }
};

QTEST_MAIN(TestChoosers)
#include "tst_choosers.moc"
