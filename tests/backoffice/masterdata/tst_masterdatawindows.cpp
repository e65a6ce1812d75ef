/*
 * Tests the master-data editors TBM_SPLB, TBM_GHS, TBM_YG, TBMXM, TFormSP, TBM_KH and TBM_KHJB,
 * both as the main window opens them and used on their own. The checks cover columns and toolbar
 * actions, adding rows by keyboard, counts, close questions, Esc handling and pushing category
 * rules down to goods. Each test starts a fresh TestHome logged in as "853" with suppliers G01 and
 * G02, and makeEditor builds an editor from a short key. ScriptedResponder records every message
 * and answers them with the answers enqueued, in order, so each test enqueues its answers before
 * the step that raises the question.
 */
#include "backoffice/masterdata/tbm_ghs.h"
#include "backoffice/masterdata/tbm_kh.h"
#include "backoffice/masterdata/tbm_khjb.h"
#include "backoffice/masterdata/tbm_splb.h"
#include "backoffice/masterdata/tbm_yg.h"
#include "backoffice/masterdata/tbmxm.h"
#include "backoffice/masterdata/tformsp.h"
#include "backoffice/shell/tform1.h"
#include "core/database.h"
#include "core/ui/datagrid.h"
#include "rules/masterdata/mastertable.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Edits one cell the way a user does. It moves the grid to the row and the field's column, opens
// the view's editor there and selects its contents. It then sends the whole text in one key event
// with no key code, replacing the old value, and Return commits the cell. The editor must be a
// QLineEdit or the QVERIFY fails.
void typeIntoCell(MasterEditor &e, int row, const QString &field, const QString &text)
{
    DataGrid *grid = e.grid();
    grid->setCurrentCell(row, grid->columnIndex(field));
    QTableView *view = grid->view();
    view->setFocus();
    view->edit(view->currentIndex());
    auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(view->currentIndex()));
    QVERIFY(editor);
    editor->selectAll();
    QTest::sendKeyEvent(QTest::KeyAction::Click, editor, Qt::Key_unknown, text, Qt::NoModifier);
    QTest::keyClick(editor, Qt::Key_Return);
}

// Gives the titles of the visible columns in grid order; grouped headers come out as
// "group|title", as the expected lists show.
QStringList captions(const DataGrid *grid)
{
    QStringList out;
    for (int i = 0; i < grid->columnCount(); ++i)
        if (grid->isColumnVisible(i))
            out << grid->columnTitle(i);
    return out;
}

} // namespace

class TestMasterDataWindows : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    TDM_CS &dm() { return m_home->dm(); }

    // Any key not matched below, "khjb" included, gives a TBM_KHJB.
    std::unique_ptr<MasterEditor> makeEditor(const QString &editor)
    {
        if (editor == QLatin1String("splb"))
            return std::make_unique<TBM_SPLB>(dm());
        if (editor == QLatin1String("ghs"))
            return std::make_unique<TBM_GHS>(dm());
        if (editor == QLatin1String("yg"))
            return std::make_unique<TBM_YG>(dm());
        if (editor == QLatin1String("xm"))
            return std::make_unique<TBMXM>(dm());
        if (editor == QLatin1String("sp"))
            return std::make_unique<TFormSP>(dm());
        if (editor == QLatin1String("kh"))
            return std::make_unique<TBM_KH>(dm());
        return std::make_unique<TBM_KHJB>(dm());
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_home->loginAs(QStringLiteral("853"));
        // Two suppliers; supplierCount expects its count box to show them before any edit.
        dm().db().execute(QStringLiteral("insert into BM_GHS (BM, MC) values ('G01', '甲供货商'), ('G02', '乙供货商')"));
    }
    void cleanup() { m_home.reset(); }

    // Each item of 基础资料 opens its window at the top left; a second click shows it again.
    void openFromTheMainMenu_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QSize>("size"); // invalid: the main picture less 6 x 4
        QTest::newRow("company") << "CD_GSXX" << "公司信息" << QSize(540, 345);
        QTest::newRow("employees") << "CD_YG" << "员工资料" << QSize();
        QTest::newRow("suppliers") << "CD_GHS" << "供货商信息" << QSize();
        QTest::newRow("member levels") << "CD_KHJB" << "会员级别" << QSize(500, 300);
        QTest::newRow("categories") << "CD_SPLB" << "商品类别" << QSize(540, 345);
        QTest::newRow("items") << "CD_SZXM" << "收支项目资料" << QSize();
        QTest::newRow("goods") << "CD_SP" << "商品资料" << QSize();
        QTest::newRow("members") << "CD_KH" << "会员资料" << QSize();
    }
    void openFromTheMainMenu()
    {
        QFETCH(QString, id);
        QFETCH(QString, caption);
        QFETCH(QSize, size);
        Tform1 w(dm());
        w.resize(1000, 700);
        w.show();
        // The test waits until the window is exposed so that the MDI viewport has its final size
        // before sizes are compared.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // SetupQX is called before any menu item is clicked.
        w.SetupQX();
        QVERIFY(w.clickMenuItem(id));
        QWidget *opened = w.openWindow(id);
        QVERIFY(opened);
        QCOMPARE(opened->windowTitle(), caption);
        auto *sub = qobject_cast<QMdiSubWindow *>(opened->parentWidget());
        QVERIFY(sub);
        // Each window opens at the MDI area's top left. Rows with a size in the data expect
        // exactly that size; the others expect the viewport size less 6 in width and 4 in height.
        QCOMPARE(sub->pos(), QPoint(0, 0));
        QCOMPARE(sub->size(), size.isValid() ? size : w.mdiArea()->viewport()->size() - QSize(6, 4));
        // A second click must bring the same window up again and not open a second sub-window.
        QVERIFY(w.clickMenuItem(id));
        QCOMPARE(w.mdiArea()->subWindowList().size(), 1);
        // "No" is queued for any question that closing the main window raises, so close can
        // return.
        ScriptedResponder boxes;
        boxes.enqueue(Messages::Answer::No);
        QVERIFY(w.close());
    }

    // Per editor, the data gives the visible column titles in order, the toolbar action texts in
    // order, whether a filter box exists, and whether the navigator's First button shows. An empty
    // string in a button list stands for an action whose text is empty.
    void columnsAndButtons_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<bool>("filter");
        QTest::addColumn<bool>("moves");
        QTest::newRow("categories") << "splb" << QStringList{"编码", "名称", "消费多少元积1分"}
                                    << QStringList{"保存(&S)", "退出(&E)", "统一修改积分规则(&G)"} << false << false;
        QTest::newRow("suppliers") << "ghs"
                                   << QStringList{"编码", "名称", "联系人", "电话", "地址", "累计金额", "合计欠款", "备注"}
                                   << QStringList{"保存(&S)", "导出(&O)", "退出(&E)"} << true << true;
        QTest::newRow("employees") << "yg"
                                   << QStringList{"编码", "姓名", "登录名称", "部门", "电话", "地址",
                                                  "生日（只能输入任意一个）|公历生日", "生日（只能输入任意一个）|农历生日", "备注"}
                                   << QStringList{"保存(&S)", "退出(&E)"} << false << false;
        QTest::newRow("items") << "xm" << QStringList{"编码", "名称", "支出"}
                               << QStringList{"保存(&S)", "导出(&O)", "退出(&E)"} << true << true;
        QTest::newRow("member levels") << "khjb"
                                       << QStringList{"编码", "名称", "折扣率（%）", "积分区间|最低积分", "积分区间|最高积分"}
                                       << QStringList{"保存(&S)", "导出(&O)", "退出(&E)"} << false << true;
        QTest::newRow("goods") << "sp"
                               << QStringList{"商品编码", "商品名称", "条形码", "型号", "单位", "其他属性", "备注", "打折",
                                              "积分", "库存下限", "进价", "零售价", "售价一", "售价二", "售价三", "售价四",
                                              "售价五", "销售提成|按数量", "销售提成|按金额%", "简拼", "积分规则", "类别"}
                               << QStringList{"保存(&S)", "导出(&O)", "退出(&E)", "简拼(&J)", "打印(&P)", "",
                                              "根据条形码识别商品"}
                               << true << true;
        QTest::newRow("members") << "kh"
                                 << QStringList{"编码", "名称", "卡号", "年龄", "性别", "手机", "其他电话", "QQ",
                                                "生日（只能输入任意一个）|公历生日", "生日（只能输入任意一个）|农历生日",
                                                "单位", "地址", "会员级别", "办卡日期", "证件类型", "证件号码", "介绍人",
                                                "简拼", "适用价格", "折扣率（%）", "总积分", "兑现积分", "剩余积分",
                                                "介绍客户积分", "累计消费", "账户余额", "账户欠款", "备注", "最后消费",
                                                "自动升级"}
                                 << QStringList{"保存(&S)", "导出(&O)", "退出(&E)", "简拼(&J)", "积分修改"} << true << true;
    }
    void columnsAndButtons()
    {
        QFETCH(QString, editor);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, buttons);
        QFETCH(bool, filter);
        QFETCH(bool, moves);
        std::unique_ptr<MasterEditor> e = makeEditor(editor);
        QCOMPARE(captions(e->grid()), columns);
        QStringList shown;
        for (QAction *a : e->toolBar()->actions())
            shown << a->text();
        QCOMPARE(shown, buttons);
        QCOMPARE(e->filterBox() != nullptr, filter);
        // The editor is shown before any visibility check, since isVisible is false for a child of
        // a hidden window.
        e->show();
        QCOMPARE(e->navigator()->button(GridNavigator::First)->isVisible(), moves);
        // The Insert button shows on every editor, whether or not the move buttons do.
        QVERIFY(e->navigator()->button(GridNavigator::Insert)->isVisible());
    }

    // From the keyboard every editor adds a row as the navigator's "+" does: Insert anywhere, and
    // Down on the last row; Down elsewhere only moves, and Down on an untouched new row adds no
    // second one.
    void keyboardAddsRow_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<int>("key");
        // Seven editors times two keys give fourteen data rows.
        for (const char *e : {"splb", "ghs", "yg", "xm", "khjb", "sp", "kh"}) {
            QTest::addRow("%s, Insert", e) << QString::fromLatin1(e) << int(Qt::Key_Insert);
            QTest::addRow("%s, Down", e) << QString::fromLatin1(e) << int(Qt::Key_Down);
        }
    }
    void keyboardAddsRow()
    {
        QFETCH(QString, editor);
        QFETCH(int, key);
        // These inserts, with BM_GHS from init, give each editor's table two rows. The rows > 1
        // check needs this so that Down can first be tried on a row that is not the last.
        dm().db().execute(QStringLiteral("insert into BM_SPLB (BM, MC) values ('01', '食品'), ('02', '饮料')"));
        dm().db().execute(QStringLiteral("insert into BM_SP (BM, MC, LB) values ('010001', '面包', '01'), "
                                         "('010002', '饼干', '01')"));
        dm().db().execute(QStringLiteral("insert into BM_KHJB (BM, MC) values ('01', '普通'), ('02', '银卡')"));
        dm().db().execute(QStringLiteral("insert into BM_XM (BM, MC) values ('01', '房租'), ('02', '水电')"));
        dm().db().execute(QStringLiteral("insert into BM_YG (BM, MC) values ('101', '张三'), ('102', '李四')"));
        dm().db().execute(QStringLiteral("insert into BM_KH (BM, MC) values ('0001', '李四'), ('0002', '王五')"));
        ScriptedResponder responder;
        std::unique_ptr<MasterEditor> e = makeEditor(editor);
        e->show();
        QVERIFY(QTest::qWaitForWindowExposed(e.get()));
        // Goods are added under a category.
        if (auto *goods = dynamic_cast<TFormSP *>(e.get()))
            goods->categoryTree()->setCurrentItem(goods->categoryTree()->topLevelItem(0)->child(0));
        DataGrid *grid = e->grid();
        QTableView *view = grid->view();
        const int rows = grid->gridModel()->rowCount();
        QVERIFY2(rows > 1, "the fixture gives every editor two rows");
        // The search skips hidden columns and columns with no source column (sourceColumn < 0), so
        // the key goes to a data-bound cell.
        int column = 0;
        while (!grid->isColumnVisible(column) || grid->column(column).sourceColumn < 0)
            ++column;
        view->setFocus();

        // The test starts on row 0. Insert adds a row at index rows, the end. Down only moves to
        // row 1 and is then tried again on the last row, where it adds one.
        grid->setCurrentCell(0, column);
        QTest::keyClick(view, Qt::Key(key));
        if (key == Qt::Key_Down) {
            QCOMPARE(grid->gridModel()->rowCount(), rows);
            QCOMPARE(grid->currentRow(), 1);
            grid->setCurrentCell(rows - 1, column);
            QTest::keyClick(view, Qt::Key_Down);
        }
        QCOMPARE(grid->gridModel()->rowCount(), rows + 1);
        QCOMPARE(grid->currentRow(), rows);
        // The added row must be new; while it is still untouched, a further Down must neither add
        // a row nor move the current row.
        QVERIFY(e->table().isNew(grid->currentSourceRow()));
        if (e->table().isUntouched(grid->currentSourceRow())) {
            QTest::keyClick(view, Qt::Key_Down);
            QCOMPARE(grid->gridModel()->rowCount(), rows + 1);
            QCOMPARE(grid->currentRow(), rows);
        }
        // No message at all may have been shown; the failure text lists any that were.
        QVERIFY2(responder.texts().isEmpty(), qPrintable(responder.texts().join(QLatin1Char('|'))));
        // "No" answers any save question that closing raises over the new row.
        responder.enqueue(Messages::Answer::No);
        e->close();
    }

    // "客户数量：" counts the suppliers when the window opens and after each save.
    void supplierCount()
    {
        ScriptedResponder responder;
        TBM_GHS e(dm());
        // The count is 2 from init. G03 typed into a new row and G04 written straight to the table
        // leave it at 2 until the save. After the save it reads 4, G04 included, so the count
        // comes from the database and not from the grid.
        QCOMPARE(e.countBox()->text(), QStringLiteral("2"));
        e.show();
        e.navigator()->button(GridNavigator::Insert)->click();
        typeIntoCell(e, 2, QStringLiteral("BM"), QStringLiteral("G03"));
        dm().db().execute(QStringLiteral("insert into BM_GHS (BM, MC) values ('G04', '丁供货商')"));
        QCOMPARE(e.countBox()->text(), QStringLiteral("2"));
        e.action(QStringLiteral("保存[&S]"))->trigger();
        QCOMPARE(responder.lastText(), QStringLiteral("保存成功！"));
        QCOMPARE(e.countBox()->text(), QStringLiteral("4"));
    }

    // Only inserting a level marks the window, so closing asks.
    void newLevelAloneAsksOnClose()
    {
        // Inserting a row without typing anything is enough to mark the window. Cancel on the
        // single question keeps the window open, so close returns false.
        ScriptedResponder responder;
        TBM_KHJB e(dm());
        e.show();
        e.navigator()->button(GridNavigator::Insert)->click();
        responder.enqueue(Messages::Answer::Cancel);
        QVERIFY(!e.close());
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("当前还没有保存，是否现在保存？")});
    }

    void newItemIsTickedAsExpense()
    {
        TBMXM e(dm());
        e.show();
        e.navigator()->button(GridNavigator::Insert)->click();
        // Model row 0 is the inserted row, since this test seeds no BM_XM rows; the SZ column is
        // read through its source column.
        const QModelIndex cell = e.grid()->gridModel()->index(0, e.grid()->column(e.grid()->columnIndex(QStringLiteral("SZ"))).sourceColumn);
        QCOMPARE(cell.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    }

    // The categories ask nothing on close: the row in editing is stored as leaving it would.
    void categoriesPostOnCloseWithoutQuestion()
    {
        ScriptedResponder responder;
        // The editor is made on the heap and deleted after close, so the messages and the database
        // are checked with the editor gone.
        auto *e = new TBM_SPLB(dm());
        e->show();
        e->navigator()->button(GridNavigator::Insert)->click();
        typeIntoCell(*e, 0, QStringLiteral("BM"), QStringLiteral("01"));
        typeIntoCell(*e, 0, QStringLiteral("JFGZ"), QStringLiteral("10"));
        // After the typing the table is not marked changed, yet close still stores the row and
        // asks nothing.
        QVERIFY(!e->table().isChanged());
        QVERIFY(e->close());
        delete e;
        QVERIFY(responder.messages().isEmpty());
        QCOMPARE(dm().db().scalar(QStringLiteral("select JFGZ from BM_SPLB where BM='01'")).toString(), QStringLiteral("10"));
    }

    // A repeated category code is told in the editor's words, never the database's, and the
    // window can still be closed by keyboard: Alt+E says why and asks, "否" keeps the window
    // with the row, Esc in the grid drops the row, and Alt+E then closes.
    void categoriesRepeatedCodeByKeyboard()
    {
        ScriptedResponder responder;
        // '01' exists before the editor opens, so the new row's '01' repeats it.
        dm().db().execute(QStringLiteral("insert into BM_SPLB (BM, MC) values ('01', '食品')"));
        auto e = std::make_unique<TBM_SPLB>(dm());
        e->show();
        QVERIFY(QTest::qWaitForWindowActive(e.get()));
        e->navigator()->button(GridNavigator::Insert)->click();
        typeIntoCell(*e, 1, QStringLiteral("BM"), QStringLiteral("01"));
        typeIntoCell(*e, 1, QStringLiteral("MC"), QStringLiteral("饮料"));
        // Typing the repeated code raises nothing; the notice comes only with Alt+E.
        QVERIFY(responder.messages().isEmpty());
        // Ok answers the repeated-code notice and No answers the question about dropping the row
        // and closing, in that order.
        responder.enqueue(Messages::Answer::Ok);
        responder.enqueue(Messages::Answer::No);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
        QVERIFY(e->isVisible());
        QCOMPARE(responder.texts(), (QStringList{QStringLiteral("编码存在重复无法保存，请删除重复后重试"),
                                                 QStringLiteral("当前行没有保存，是否放弃当前行的修改并关闭窗口？")}));
        // The question preselects No, and the window stays open holding both rows.
        QCOMPARE(responder.messages().last().preselected, Messages::Answer::No);
        QCOMPARE(e->table().rowCount(), 2);

        responder.clear();
        // The first Esc ends the cell, the second drops the unsaved new row.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(e->table().rowCount(), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
        // QTRY_VERIFY polls, since the window may hide only once events have been processed.
        QTRY_VERIFY(!e->isVisible());
        QVERIFY(responder.messages().isEmpty());
        // The repeated row never reached the database: one row, still named 食品.
        QCOMPARE(dm().db().scalar(QStringLiteral("select count(*) from BM_SPLB")).toInt(), 1);
        QCOMPARE(dm().db().scalar(QStringLiteral("select MC from BM_SPLB")).toString(), QStringLiteral("食品"));
    }

    // Esc drops an edit of a stored row that was not written yet; the stored row stays.
    void escapeRestoresTheStoredRow()
    {
        ScriptedResponder responder;
        dm().db().execute(QStringLiteral("insert into BM_SPLB (BM, MC) values ('01', '食品'), ('02', '饮料')"));
        TBM_SPLB e(dm());
        e.show();
        QVERIFY(QTest::qWaitForWindowActive(&e));
        // Row 1's BM is set to '01', the same code as row 0, and the row is not written yet.
        typeIntoCell(e, 1, QStringLiteral("BM"), QStringLiteral("01"));
        // The first Esc ends the cell being typed, the second drops the row's edit.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(e.table().value(1, QStringLiteral("BM")).toString(), QStringLiteral("02"));
        QVERIFY(!e.table().isPending(1));
        QVERIFY2(responder.messages().isEmpty(), qPrintable(responder.texts().join(QLatin1Char('|'))));
        // The current row is moved to 0 before closing; close then raises nothing, and the stored
        // codes stay 01 and 02.
        e.grid()->setCurrentRow(0);
        QVERIFY(e.close());
        QVERIFY2(responder.messages().isEmpty(), qPrintable(responder.texts().join(QLatin1Char('|'))));
        QCOMPARE(dm().db().scalar(QStringLiteral("select group_concat(BM) from (select BM from BM_SPLB order by BM)")).toString(),
                 QStringLiteral("01,02"));
    }

    void categoryRulesAppliedToGoods()
    {
        ScriptedResponder responder;
        // Category 01 has JFGZ '10' and its goods S1 has '1', so a rule pushed down shows as S1
        // changing to '10'.
        dm().db().execute(QStringLiteral("insert into BM_SPLB (BM, MC, JFGZ) values ('01', '食品', '10')"));
        dm().db().execute(QStringLiteral("insert into BM_SP (BM, MC, LB, JFGZ) values ('S1', '面包', '01', '1')"));
        TBM_SPLB e(dm());
        e.show();
        QVERIFY(QTest::qWaitForWindowActive(&e));
        // By keyboard (Alt+G), and only after a "是": Enter and Esc keep every goods' own rule.
        responder.enqueue(Messages::Answer::No);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::AltModifier);
        // One message: the question, preselecting No, after which S1 keeps its own '1'.
        QCOMPARE(responder.messages().size(), 1);
        QCOMPARE(responder.messages().first().preselected, Messages::Answer::No);
        QCOMPARE(dm().db().scalar(QStringLiteral("select JFGZ from BM_SP where BM='S1'")).toString(), QStringLiteral("1"));
        responder.clear();
        responder.enqueue(Messages::Answer::Yes);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::AltModifier);
        // With Yes there are two messages, the question and "修改成功！", and S1 takes the category's
        // '10'.
        QCOMPARE(responder.texts().size(), 2);
        QCOMPARE(responder.lastText(), QStringLiteral("修改成功！"));
        QCOMPARE(dm().db().scalar(QStringLiteral("select JFGZ from BM_SP where BM='S1'")).toString(), QStringLiteral("10"));
    }

    void administratorNeverListed()
    {
        ScriptedResponder responder;
        TBM_YG e(dm());
        e.show();
        // This test seeds no BM_YG rows, so the list starts empty.
        QCOMPARE(e.table().rowCount(), 0);
        e.navigator()->button(GridNavigator::Insert)->click();
        typeIntoCell(e, 0, QStringLiteral("BM"), QStringLiteral("001"));
        e.action(QStringLiteral("保存[&S]"))->trigger();
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("保存成功！")});
        // After a reload from the database, the saved "001" row is the only row listed.
        e.table().reload();
        QCOMPARE(e.table().rowCount(), 1);
        QCOMPARE(e.table().value(0, QStringLiteral("BM")).toString(), QStringLiteral("001"));
    }
};

QTEST_MAIN(TestMasterDataWindows)
#include "tst_masterdatawindows.moc"
