/*
 * Drives the goods master window TFormSP with Qt Test and checks the message boxes, the window's
 * in-memory goods table and the database after each action. Before each test, init builds a fresh
 * test home with two categories and three goods. Each test opens a window on that data and uses
 * the grid, tree, toolbar buttons and actions the way a user would. A ScriptedResponder records
 * every message box and gives the queued answers in place of the user. File dialogs, program
 * starts and report output go through handlers that cleanup resets, together with the
 * picture-window globals.
 */
#include "backoffice/masterdata/tformsp.h"
#include "core/database.h"
#include "core/launcher.h"
#include "core/runvalues.h"
#include "core/ui/datagrid.h"
#include "core/ui/filedialogs.h"
#include "core/ui/messagebox.h"
#include "rules/masterdata/goodstable.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "tests/support/xlsxbook.h"
#include "ui/masterdata/tbm_tp.h"
#include "ui/report/reportoutput.h"
#include "core/report/renderedreport.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QSet>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Selects the cell by field name, opens its line-edit editor, replaces the whole text and commits
// with Return. A QVERIFY failure here returns only from this helper: the test is marked failed,
// but the caller goes on running.
void typeIntoCell(MasterEditor &e, int row, const QString &field, const QString &text)
{
    DataGrid *grid = e.grid();
    // The column is looked up by field name, so the helper keeps working if the column order
    // changes.
    grid->setCurrentCell(row, grid->columnIndex(field));
    QTableView *view = grid->view();
    view->setFocus();
    view->edit(view->currentIndex());
    // A QPointer is used so the check after Return can see that the view has destroyed the editor
    // when it closed it.
    QPointer<QLineEdit> editor = qobject_cast<QLineEdit *>(view->indexWidget(view->currentIndex()));
    QVERIFY(editor);
    // Selecting all first makes the typed text replace the old value instead of being inserted
    // into it.
    editor->selectAll();
    // Key_unknown with a text sends the whole string as one key event, which also works for
    // characters that have no key code, such as Chinese.
    QTest::sendKeyEvent(QTest::KeyAction::Click, editor, Qt::Key_unknown, text, Qt::NoModifier);
    QTest::keyClick(editor, Qt::Key_Return);
    // The cell takes the text on the next pass of the event loop.
    QTRY_VERIFY(!editor);
}

// Returns the root caption followed by the captions of its direct children. It reads one level
// only and expects the tree to have a top-level item.
QStringList treeCaptions(const QTreeWidget *tree)
{
    QStringList out;
    const QTreeWidgetItem *root = tree->topLevelItem(0);
    out << root->text(0);
    for (int i = 0; i < root->childCount(); ++i)
        out << root->child(i)->text(0);
    return out;
}

// More goods than the window reads at once: 030000 to 030599, category "03".
constexpr int ManyGoods = 600;
// Adds category "03" and count goods inside one transaction. Codes are "03" plus the index padded
// to four digits, so 0 gives 030000 and 599 gives 030599. Every name is the same prefix plus the
// code. JP starts as 'old' so the pinyin tests can see which rows were rewritten.
void addManyGoods(Database &db, int count = ManyGoods)
{
    db.execute(QStringLiteral("insert into BM_SPLB (BM, MC) values ('03', '日用')"));
    Transaction t(db);
    // One prepared statement is reused for every row instead of being parsed once per insert.
    QSqlQuery q = db.prepare(QStringLiteral("insert into BM_SP (BM, MC, LB, JP) values (?, ?, '03', 'old')"));
    for (int i = 0; i < count; ++i) {
        const QString code = QStringLiteral("03%1").arg(i, 4, 10, QLatin1Char('0'));
        db.run(q, {code, QStringLiteral("日用品") + code});
    }
    // The statement is finished before the commit so that no active query is left open on the
    // connection.
    q.finish();
    t.commit();
}

// Returns the row in the window's goods table, not the row the filtered grid shows. Callers pass
// it through gridModel()->mapFromSource when they need the shown row.
int sourceRowOf(const TFormSP &w, const QString &code)
{
    return w.goods().rowOfKey(code);
}

} // namespace

class TestTFormSP : public QObject
{
    Q_OBJECT
private:
    // Created in init and destroyed in cleanup, so each test starts from the same seeded data and
    // login.
    std::unique_ptr<TestHome> m_home;
    TDM_CS &dm() { return m_home->dm(); }
    Database &db() { return m_home->dm().db(); }

private slots:
    // Seeds category 01 with points rule '10' and category 02 without one, plus two goods in 01
    // and one in 02. Later counts depend on this: 3 at the root, 2 in 01 and 1 in 02.
    void init()
    {
        m_home = std::make_unique<TestHome>();
        // The login happens before any window exists. clearGoods logs in again as a different
        // employee before it opens its window.
        m_home->loginAs(QStringLiteral("853"));
        db().execute(QStringLiteral("insert into BM_SPLB (BM, MC, JFGZ) values ('01', '食品', '10'), ('02', '饮料', null)"));
        const QString sql = QStringLiteral("insert into BM_SP (BM, MC, TXM, LB, LSJ) values (?, ?, ?, ?, ?)");
        db().execute(sql, {QStringLiteral("010001"), QStringLiteral("面包"), QStringLiteral("690001"), QStringLiteral("01"), 5});
        db().execute(sql, {QStringLiteral("010099"), QStringLiteral("饼干"), QStringLiteral("690002"), QStringLiteral("01"), 8});
        db().execute(sql, {QStringLiteral("020001"), QStringLiteral("可乐"), QStringLiteral("690003"), QStringLiteral("02"), 3});
    }
    // Resets the global handlers and picture state that tests set, so nothing carries over into
    // the next test. The home is destroyed last.
    void cleanup()
    {
        FileDialogs::setHandler({});
        Launcher::setStartHandler({});
        ReportOutput::setHandler({});
        // BM_TP is the picture window that a double-click opens in pictureFromDoubleClick.
        // Deleting it here means the next test starts without one.
        delete BM_TP;
        PreviewGoodsCode.clear();
        PictureCaller.clear();
        m_home.reset();
    }

    // The tree lists the categories under the root; the count box follows the selected category,
    // not the adds.
    void treeAndCount()
    {
        // The responder is created before the window, so messages raised while the window is built
        // are captured too.
        ScriptedResponder boxes;
        TFormSP w(dm());
        w.show();
        QCOMPARE(treeCaptions(w.categoryTree()), (QStringList{"商品类别", "01.食品", "02.饮料"}));
        QStringList labels;
        for (const QLabel *l : w.findChildren<QLabel *>())
            labels << l->text();
        for (const char *text : {"直接在\"条形码\"处扫描即可自动识别对应名称等等", "过滤：", "共有", "行商品"})
            QVERIFY2(labels.contains(QString::fromUtf8(text)), text);
        QCOMPARE(w.categoryTree()->currentItem(), w.categoryTree()->topLevelItem(0));
        // The root is selected at start, so the count covers all three seeded goods.
        QCOMPARE(w.countBox()->text(), QStringLiteral("3"));
        QVERIFY(w.selectCategory(QStringLiteral("01")));
        QCOMPARE(w.countBox()->text(), QStringLiteral("2"));
        QCOMPARE(w.goods().rowCount(), 2);
        w.navigator()->button(GridNavigator::Insert)->click();
        // The added row is in the goods table (2 + 1 = 3) while the count box keeps showing 2.
        QCOMPARE(w.goods().rowCount(), 3);
        QCOMPARE(w.countBox()->text(), QStringLiteral("2"));
        QVERIFY(boxes.messages().isEmpty());
    }

    // A new row at the root asks for a category and stays empty without marking the window; in
    // a category it gets the next code, the category, both ticks and the points rule.
    void newRow_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("changed");
        // At the root no code is assigned, so BM stays empty and the table is not marked changed.
        QTest::newRow("root") << GoodsTable::RootKey << QStringList{"请选择类别！"} << "" << false;
        // The next code in category 01 is the highest code there, 010099, plus one, which gives
        // 010100.
        QTest::newRow("category 01") << "01" << QStringList() << "010100" << true;
    }
    void newRow()
    {
        QFETCH(QString, category);
        QFETCH(QStringList, messages);
        QFETCH(QString, code);
        QFETCH(bool, changed);
        ScriptedResponder boxes;
        TFormSP w(dm());
        w.show();
        QVERIFY(w.selectCategory(category));
        w.navigator()->button(GridNavigator::Insert)->click();
        QCOMPARE(boxes.texts(), messages);
        const int row = w.grid()->currentSourceRow();
        QVERIFY(w.goods().isNew(row));
        QCOMPARE(w.goods().value(row, QStringLiteral("BM")).toString(), code);
        QCOMPARE(w.goods().isChanged(), changed);
        if (changed) {
            QCOMPARE(w.goods().value(row, QStringLiteral("LB")).toString(), category);
            // The points rule '10' is copied from category 01's JFGZ in init.
            QCOMPARE(w.goods().value(row, QStringLiteral("JFGZ")).toString(), QStringLiteral("10"));
            // The grid column is mapped to its source column because the check state is read from
            // the grid model, which can order columns differently.
            const int tick = w.grid()->column(w.grid()->columnIndex(QStringLiteral("TJF"))).sourceColumn;
            QCOMPARE(w.grid()->gridModel()->index(w.grid()->currentRow(), tick).data(Qt::CheckStateRole).toInt(),
                     int(Qt::Checked));
        }
    }

    // At the root "+" leaves an empty row; Enter on it, then a click on a category, shows that
    // category without a crash (the empty row is dropped as the cursor leaves it).
    void emptyRowAtRootThenCategory()
    {
        ScriptedResponder boxes;
        TFormSP w(dm());
        w.show();
        // Waiting for the window to be exposed makes sure the tree items are laid out before the
        // mouse click is aimed at one.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.navigator()->button(GridNavigator::Insert)->click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("请选择类别！")});
        // Two Returns are sent on the empty row before the cursor leaves it for the category
        // click.
        QTest::keyClick(w.grid()->view(), Qt::Key_Return);
        QTest::keyClick(w.grid()->view(), Qt::Key_Return);
        QTreeWidget *tree = w.categoryTree();
        QTreeWidgetItem *drinks = tree->topLevelItem(0)->child(1);
        // The click lands in the middle of the item's visual rectangle, so it selects the category
        // the way a user would.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(drinks).center());
        QCOMPARE(tree->currentItem(), drinks);
        // Only 020001 remains in category 02, so the empty row from the root is gone rather than
        // kept as an extra row.
        QCOMPARE(w.goods().rowCount(), 1);
        QCOMPARE(w.goods().value(0, QStringLiteral("BM")).toString(), QStringLiteral("020001"));
        QCOMPARE(w.countBox()->text(), QStringLiteral("1"));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("请选择类别！")});
    }

    // Goods on a purchase receipt are not deleted; the refusal is a warning captioned "提示：".
    void deleteOfUsedGoodsRefused()
    {
        // A receipt line that refers to 010001 is what makes deleting that goods refused.
        db().execute(QStringLiteral("insert into RKD_MX (ID, SPBM) values ('RK1', '010001')"));
        ScriptedResponder boxes;
        TFormSP w(dm());
        w.show();
        // The source row is mapped to the shown row because setCurrentRow works with grid rows.
        w.grid()->setCurrentRow(w.grid()->gridModel()->mapFromSource(w.goods().index(sourceRowOf(w, "010001"), 0)).row());
        w.navigator()->button(GridNavigator::Delete)->click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("当前商品在入库单使用过，无法删除！")});
        QCOMPARE(boxes.messages().first().caption, QStringLiteral("提示："));
        QCOMPARE(boxes.messages().first().icon, Messages::Icon::Warning);
        // Both the window's table and the database must still hold the goods.
        QVERIFY(sourceRowOf(w, QStringLiteral("010001")) >= 0);
        QVERIFY(db().exists(QStringLiteral("select 1 from BM_SP where BM='010001'")));
    }

    // "整行粘贴" waits for a copy, then copies the whole row but its code, the barcode too.
    void copyAndPasteRow()
    {
        ScriptedResponder boxes;
        TFormSP w(dm());
        w.show();
        // Paste stays disabled until something has been copied.
        QVERIFY(!w.pasteButton()->isEnabled());
        const auto shownRow = [&](const char *code) {
            return w.grid()->gridModel()->mapFromSource(w.goods().index(sourceRowOf(w, QLatin1String(code)), 0)).row();
        };
        w.grid()->setCurrentRow(shownRow("010001"));
        w.copyButton()->click();
        QVERIFY(w.pasteButton()->isEnabled());
        w.grid()->setCurrentRow(shownRow("020001"));
        w.pasteButton()->click();
        w.grid()->setCurrentRow(shownRow("010099")); // leaving the row writes it
        QVERIFY(boxes.messages().isEmpty());
        // value(0) takes the first result row; if no row were found the checks below would compare
        // empty values.
        const auto stored = db().rows(QStringLiteral("select MC, TXM, LB from BM_SP where BM='020001'")).value(0);
        // Name, barcode and category all come from 010001, while the code stays 020001.
        QCOMPARE(stored.value(0).toString(), QStringLiteral("面包"));
        QCOMPARE(stored.value(1).toString(), QStringLiteral("690001"));
        QCOMPARE(stored.value(2).toString(), QStringLiteral("01"));
        // Paste stays enabled after use, so the same row can be pasted again.
        QVERIFY(w.pasteButton()->isEnabled());
    }

    // Right 13 is read by the logged-in employee's code: a namesake's rights do not count. A holder
    // is asked first, and only "是" empties the table.
    void clearGoods_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("left");
        const QString ask = QStringLiteral("您确信要清空全部商品资料吗？");
        // With "是" all three goods are removed, leaving 0; the other rows leave all 3.
        QTest::newRow("holds right 13, yes") << "101" << int(Messages::Answer::Yes) << QStringList{ask, "清空成功！"} << 0;
        QTest::newRow("holds right 13, no") << "101" << int(Messages::Answer::No) << QStringList{ask} << 3;
        QTest::newRow("namesake holds it") << "102" << int(Messages::Answer::Yes)
                                           << QStringList{"您没有权操作，请联系管理员！"} << 3;
    }
    void clearGoods()
    {
        QFETCH(QString, user);
        QFETCH(int, answer);
        QFETCH(QStringList, messages);
        QFETCH(int, left);
        // Both employees have the same name MC. Only employee 101 holds QX-13, so the right
        // depends on the employee code and not on the name.
        db().execute(QStringLiteral("insert into BM_YG (BM, MC, QXQT) values ('101', '张三', 'QX-13,'), ('102', '张三', 'QX-15,')"));
        m_home->loginAs(user);
        ScriptedResponder boxes;
        // The answer is queued before the click because the question is asked inside the click
        // handler.
        boxes.enqueue(Messages::Answer(answer));
        TFormSP w(dm());
        w.show();
        w.clearButton()->click();
        QCOMPARE(boxes.texts(), messages);
        // Only the "yes" row lists two messages, so only that row checks that the question has No
        // as its default.
        if (messages.size() == 2)
            QCOMPARE(boxes.messages().first().preselected, Messages::Answer::No);
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from BM_SP")).toInt(), left);
        // The window's table has to follow the database, not only the stored rows.
        QCOMPARE(w.goods().rowCount(), left);
    }

    // From the keyboard: Space on the focused button brings up the question, whose Enter keeps
    // every goods row.
    void clearGoodsByKeyboardKeepsTheGoods()
    {
        db().execute(QStringLiteral("insert into BM_YG (BM, MC, QXQT) values ('101', '张三', 'QX-13,')"));
        m_home->loginAs(QStringLiteral("101"));
        // Real Qt message boxes are used so that focus and the default button behave as they do
        // for a user.
        QtMessageResponder real;
        Messages::setResponder(&real);
        TFormSP w(dm());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QString asked;
        // The zero-delay timer fires only once the modal box's own event loop is running. It
        // presses Return on whatever box is active, so the box's default button decides the
        // answer.
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // If no modal box is active, asked stays empty and the comparison below fails.
            if (!box)
                return;
            asked = box->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        w.clearButton()->setFocus();
        QTest::keyClick(w.clearButton(), Qt::Key_Space);
        // The responder is removed before any QCOMPARE can leave the function, so no pointer to
        // the local responder stays registered after it is destroyed.
        Messages::setResponder(nullptr);
        QCOMPARE(asked, QStringLiteral("您确信要清空全部商品资料吗？"));
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from BM_SP")).toInt(), 3);
        QCOMPARE(w.goods().rowCount(), 3);
    }

    // Opened in the goods grid, the keyboard reaches the filter box and the category tree: Tab
    // and Shift+Tab leave the grid at once; the arrows move through its cells.
    void tabLeavesTheGoodsGrid()
    {
        ScriptedResponder responder;
        TFormSP w(dm());
        w.show();
        // The window has to be active for keyboard focus to move between its widgets.
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.categoryTree()->setCurrentItem(w.categoryTree()->topLevelItem(0));
        QVERIFY(w.grid()->gridModel()->rowCount() > 1);
        w.grid()->setCurrentCell(0, 0);
        w.grid()->view()->setFocus();
        // Down moves from row 0 to row 1, which shows that the arrow keys stay inside the grid.
        QTest::keyClick(w.grid()->view(), Qt::Key_Down);
        QCOMPARE(w.grid()->currentRow(), 1);
        QSet<QWidget *> reached;
        // Collects every widget reached over 30 Tab presses. Only the first press must already be
        // outside the grid.
        for (int i = 0; i < 30; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget();
            if (i == 0)
                QVERIFY(!w.grid()->isAncestorOf(QApplication::focusWidget()));
        }
        QVERIFY(reached.contains(w.filterBox()));
        QVERIFY(reached.contains(w.categoryTree()));
        w.grid()->view()->setFocus();
        // Shift+Tab is sent as Key_Backtab, which is the key Qt delivers for that combination.
        QTest::keyClick(w.grid()->view(), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(!w.grid()->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(responder.messages().isEmpty());
    }

    // With the library file the barcode column turns red; without it the updater starts.
    void recogniseBarcodes_data()
    {
        QTest::addColumn<bool>("library");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("updater");
        QTest::newRow("library present") << true << "添加商品后输入商品编码，然后直接在条形码处直接扫描条码即可！" << false;
        QTest::newRow("no library") << false
                                    << "请在自动打开的“软件升级”界面中点击“下载条码库”,下载成功后重启软件，如果没有此按钮请联系QQ客服：800012345"
                                    << true;
    }
    void recogniseBarcodes()
    {
        QFETCH(bool, library);
        QFETCH(QString, message);
        QFETCH(bool, updater);
        // Any file at data/SP.mdb counts as the barcode library, so the seed database is copied
        // there.
        if (library)
            QVERIFY(QFile::copy(TestHome::seedDatabase(), m_home->file(QStringLiteral("data/SP.mdb")))); // any goods file
        // An empty file called UPDate is created so that the updater program exists at the path
        // the window starts.
        QFile program(m_home->file(QStringLiteral("UPDate")));
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.close();
        QStringList started;
        // The handler records the program path instead of starting it and reports success.
        Launcher::setStartHandler([&](const QString &p, const QStringList &, const QString &) {
            started << p;
            return true;
        });
        ScriptedResponder boxes;
        TFormSP w(dm());
        w.show();
        w.action(QStringLiteral("根据条形码识别商品"))->trigger();
        QCOMPARE(boxes.texts(), QStringList{message});
        QCOMPARE(started, updater ? QStringList{m_home->file(QStringLiteral("UPDate"))} : QStringList());
        const int txm = w.grid()->column(w.grid()->columnIndex(QStringLiteral("TXM"))).sourceColumn;
        const QVariant colour = w.grid()->gridModel()->index(0, txm).data(Qt::ForegroundRole);
        // Only the first shown row's barcode cell is checked. It must be red exactly when the
        // library is present.
        QCOMPARE(colour.isValid() && colour.value<QColor>() == QColor(Qt::red), library);
    }

    // A double-click opens the goods' picture; closing the picture window stores the path and
    // the master's row shows it, while what is typed in another row stays.
    void pictureFromDoubleClick()
    {
        QTemporaryDir pictures;
        const QString file = pictures.filePath(QStringLiteral("bread.png"));
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::yellow);
        QVERIFY(image.save(file));
        // The picture path is returned only for the dialog titled "图片文件"; any other dialog gets an
        // empty path.
        FileDialogs::setHandler([&](FileDialogs::Kind, const QString &title, const QString &, const QString &) {
            return title == QStringLiteral("图片文件") ? file : QString();
        });
        ScriptedResponder boxes;
        TFormSP w(dm());
        w.show();
        const int bread = sourceRowOf(w, QStringLiteral("010001"));
        // A name typed into another row before the double-click must survive the picture window
        // storing its path.
        typeIntoCell(w, w.grid()->gridModel()->mapFromSource(w.goods().index(sourceRowOf(w, "020001"), 0)).row(),
                     QStringLiteral("MC"), QStringLiteral("百事"));
        // The signal is emitted directly with the source row of 010001, which skips having to find
        // the cell on screen.
        emit w.grid()->rowDoubleClicked(bread);
        QVERIFY(BM_TP);
        QVERIFY(BM_TP->isVisible());
        QCOMPARE(PreviewGoodsCode, QStringLiteral("010001"));
        QCOMPARE(PictureCaller, QStringLiteral("SP"));
        // Choosing the picture goes through the file-dialog handler above.
        BM_TP->choosePicture();
        QVERIFY(BM_TP->hasPicture());
        QVERIFY(BM_TP->close());
        QVERIFY(!BM_TP->isVisible());
        QCOMPARE(db().scalar(QStringLiteral("select TP from BM_SP where BM='010001'")).toString(), file);
        QCOMPARE(w.goods().value(bread, QStringLiteral("TP")).toString(), file);
        QCOMPARE(w.goods().value(sourceRowOf(w, QStringLiteral("020001")), QStringLiteral("MC")).toString(),
                 QStringLiteral("百事"));
        // Closing the picture window clears both globals.
        QVERIFY(PictureCaller.isEmpty());
        QVERIFY(PreviewGoodsCode.isEmpty());
        QVERIFY(boxes.messages().isEmpty());
    }

    // "简拼[&J]" names the goods the filter shows and writes them at once (direct mode).
    void pinyinRebuildWritesShownRows()
    {
        db().execute(QStringLiteral("update BM_SP set JP='old'"));
        ScriptedResponder boxes;
        TFormSP w(dm());
        w.show();
        // The filter "面" matches only 010001 (面包), so 010099 keeps 'old'.
        w.filterBox()->setText(QStringLiteral("面"));
        boxes.enqueue(Messages::Answer::Yes);
        w.action(QStringLiteral("简拼[&J]"))->trigger();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("您确定要重新生成简拼吗？")});
        QCOMPARE(db().scalar(QStringLiteral("select JP from BM_SP where BM='010001'")).toString(), QStringLiteral("MB"));
        QCOMPARE(db().scalar(QStringLiteral("select JP from BM_SP where BM='010099'")).toString(), QStringLiteral("old"));
        // The row is not left pending, because the new pinyin was written straight to the
        // database.
        QVERIFY(!w.goods().isPending(sourceRowOf(w, QStringLiteral("010001"))));
    }

    // A long list shows at once with the count of all its goods; the rest arrives while the
    // window waits, each goods once, in code order.
    void longListShowsAtOnceThenFills()
    {
        addManyGoods(db());
        ScriptedResponder boxes;
        TFormSP w(dm());
        w.show();
        // The 600 added goods plus the 3 seeded in init give 603.
        const int all = ManyGoods + 3;
        QCOMPARE(w.countBox()->text(), QString::number(all));
        // The window first reads fewer rows than there are, while the count box already shows all
        // of them.
        QVERIFY(w.goods().rowCount() < all);
        // QTRY_VERIFY keeps the event loop running until its timeout, which gives the idle reading
        // time to finish.
        QTRY_VERIFY(w.goods().isComplete());
        QCOMPARE(w.grid()->gridModel()->rowCount(), all);
        QStringList shown;
        for (int r = 0; r < all; ++r)
            shown << w.grid()->gridModel()->index(r, w.grid()->column(0).sourceColumn).data().toString();
        QStringList stored;
        for (const QSqlRecord &r : db().rows(QStringLiteral("select BM from BM_SP order by BM")))
            stored << r.value(0).toString();
        QCOMPARE(shown, stored);
        QCOMPARE(w.countBox()->text(), QString::number(all));
        QVERIFY(boxes.messages().isEmpty());
    }

    // Ctrl+End over a list filled while idle goes to the last goods of all, and shows it.
    void ctrlEndAfterTheListFilled()
    {
        // 5000 added goods plus the 3 from init make 5003 rows, so the last row index is 5002.
        addManyGoods(db(), 5000);
        ScriptedResponder boxes;
        TFormSP w(dm());
        w.show();
        QTRY_VERIFY(w.goods().isComplete());
        QTableView *view = w.grid()->view();
        view->setFocus();
        // The cursor starts in column 1 on the first row before Ctrl+End is pressed.
        view->setCurrentIndex(view->model()->index(0, 1));
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(view->currentIndex().row(), 5000 + 3 - 1);
        // The last row has to be scrolled into the viewport, not just made current.
        QVERIFY(view->viewport()->rect().intersects(view->visualRect(view->currentIndex())));
    }

    // What works on the list sees every goods, those not read yet too: the filter, the new
    // code after the last goods, the pinyin walk, export, print and the last record.
    void wholeListBeforeUse_data()
    {
        QTest::addColumn<QString>("use");
        QTest::newRow("filter") << "filter";
        QTest::newRow("new code") << "new code";
        QTest::newRow("pinyin") << "pinyin";
        QTest::newRow("export") << "export";
        QTest::newRow("print") << "print";
        QTest::newRow("last record") << "last";
    }
    void wholeListBeforeUse()
    {
        QFETCH(QString, use);
        addManyGoods(db());
        // 030599 is the last of the 600 added codes (index 599).
        const QString last = QStringLiteral("030599");
        ScriptedResponder boxes;
        QTemporaryDir dir;
        // Every file dialog returns the base name "goods". The export check then reads goods.xlsx
        // from the same directory.
        FileDialogs::setHandler([&](FileDialogs::Kind, const QString &, const QString &, const QString &) {
            return dir.filePath(QStringLiteral("goods"));
        });
        QStringList printed;
        ReportOutput::setHandler([&](ReportOutput::Action, const Report::RenderedReport &r) {
            for (const auto &page : r.pages)
                printed << page.texts();
            return true;
        });
        TFormSP w(dm());
        // The window is never shown here, and the following check requires the list to still be
        // incomplete before each use.
        QVERIFY(w.selectCategory(QStringLiteral("03")));
        QVERIFY(!w.goods().isComplete());
        if (use == QLatin1String("filter")) {
            w.filterBox()->setText(last);
            QCOMPARE(w.grid()->gridModel()->rowCount(), 1);
        } else if (use == QLatin1String("new code")) {
            w.navigator()->button(GridNavigator::Insert)->click();
            // The new code comes after 030599, the last goods in the list, even though it had not
            // been read yet.
            QCOMPARE(w.goods().value(w.grid()->currentSourceRow(), QStringLiteral("BM")).toString(),
                     QStringLiteral("030600"));
        } else if (use == QLatin1String("pinyin")) {
            boxes.enqueue(Messages::Answer::Yes);
            w.action(QStringLiteral("简拼[&J]"))->trigger();
            QCOMPARE(db().scalar(QStringLiteral("select count(*) from BM_SP where JP='old'")).toInt(), 0);
        } else if (use == QLatin1String("export")) {
            w.action(QStringLiteral("导出[&O]"))->trigger();
            XlsxBook book;
            QVERIFY(book.open(dir.filePath(QStringLiteral("goods.xlsx"))));
            // The last code is expected in cell A602 (2 + 600), and A603 must be empty, so nothing
            // follows it.
            QCOMPARE(book.text(QStringLiteral("A%1").arg(2 + ManyGoods)), last);
            QCOMPARE(book.text(QStringLiteral("A%1").arg(3 + ManyGoods)), QString());
        } else if (use == QLatin1String("last")) {
            w.navigator()->button(GridNavigator::Last)->click();
            QCOMPARE(w.goods().value(w.grid()->currentSourceRow(), QStringLiteral("BM")).toString(), last);
        } else {
            w.action(QStringLiteral("打印[&P]"))->trigger();
            QVERIFY(printed.contains(last));
        }
        // Whichever use was chosen, it must leave the whole list read.
        QVERIFY(w.goods().isComplete());
    }

    // Rows arriving while a name is typed into a cell leave the typed text, the cursor and the
    // cell editor as they were.
    void cellBeingTypedKeepsItsText()
    {
        addManyGoods(db());
        ScriptedResponder boxes;
        TFormSP w(dm());
        w.show();
        QVERIFY(w.selectCategory(QStringLiteral("03")));
        QVERIFY(!w.goods().isComplete());
        DataGrid *grid = w.grid();
        // Row 2 of category 03, in code order, is goods 030002, which the database check below
        // reads.
        grid->setCurrentCell(2, grid->columnIndex(QStringLiteral("MC")));
        QTableView *view = grid->view();
        view->setFocus();
        view->edit(view->currentIndex());
        QPointer<QLineEdit> editor = qobject_cast<QLineEdit *>(view->indexWidget(view->currentIndex()));
        QVERIFY(editor);
        editor->selectAll();
        QTest::sendKeyEvent(QTest::KeyAction::Click, editor, Qt::Key_unknown, QStringLiteral("新名"), Qt::NoModifier);
        // Forces the rest of the list in while the editor is still open with uncommitted text.
        w.goods().readRest();
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("新名"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!editor);
        QCOMPARE(w.goods().value(2, QStringLiteral("MC")).toString(), QStringLiteral("新名"));
        QCOMPARE(grid->currentSourceRow(), 2);
        // The table ends with all 600 goods of category 03 and no duplicates.
        QCOMPARE(w.goods().rowCount(), ManyGoods);
        // Moving to row 3 leaves row 2, which writes the typed name to the database.
        grid->setCurrentCell(3, grid->columnIndex(QStringLiteral("MC")));
        QCOMPARE(db().scalar(QStringLiteral("select MC from BM_SP where BM='030002'")).toString(), QStringLiteral("新名"));
        QVERIFY(boxes.messages().isEmpty());
    }

    // When the rest of the list cannot be read, a new row is refused with the database's text
    // and nothing is added.
    void unreadableRestRefusesNewRow()
    {
        addManyGoods(db());
        ScriptedResponder boxes;
        TFormSP w(dm());
        QVERIFY(w.selectCategory(QStringLiteral("03")));
        const int shown = w.goods().rowCount();
        // Renaming the table makes reading the rest of the list fail when Insert asks for it.
        db().execute(QStringLiteral("alter table BM_SP rename to BM_SP_AWAY"));
        w.navigator()->button(GridNavigator::Insert)->click();
        // Exactly one message is shown; the comment above says it carries the database's text.
        QCOMPARE(boxes.messages().size(), 1);
        QCOMPARE(w.goods().rowCount(), shown);
        QVERIFY(!w.goods().isChanged());
        // Renames the table back to its normal name before the test ends.
        db().execute(QStringLiteral("alter table BM_SP_AWAY rename to BM_SP"));
    }

    // "打印[&P]" previews the list titled with the caption.
    void printList()
    {
        QStringList texts;
        ReportOutput::setHandler([&](ReportOutput::Action, const Report::RenderedReport &r) {
            for (const auto &page : r.pages)
                texts << page.texts();
            return true;
        });
        // The window is not shown and no responder is set, because printing needs neither.
        TFormSP w(dm());
        w.action(QStringLiteral("打印[&P]"))->trigger();
        // The title caption and a goods name from init must both be in the rendered pages.
        QVERIFY(texts.contains(QStringLiteral("商品资料")));
        QVERIFY(texts.contains(QStringLiteral("可乐")));
    }
};

// Creates the application and runs each private slot as a test, with init before and cleanup after
// it. Each _data slot supplies rows to the test with the same name.
QTEST_MAIN(TestTFormSP)
#include "tst_tformsp.moc"
