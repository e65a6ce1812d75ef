/*
 * Qt widget tests for MasterEditor over the supplier, employee and BM_KH tables, plus the
 * Tformspzx progress window. init gives each test a fresh TestHome seeded with suppliers G01 and
 * G02, and cleanup tears it down. Each test builds an editor and drives it as a user would: it
 * types through typeIntoCell and fires toolbar actions, Alt keys or navigator buttons. A
 * ScriptedResponder records every message the editor shows and supplies answers enqueued before
 * the call that asks. Tests then compare those messages, the editor's cached table and the rows
 * actually stored in the database.
 */
#include "core/database.h"
#include "core/ui/datagrid.h"
#include "core/ui/filedialogs.h"
#include "rules/masterdata/mastertables.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "tests/support/testfaults.h"
#include "tests/support/xlsxbook.h"
#include "ui/masterdata/mastereditor.h"
#include "ui/masterdata/tformspzx.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// Builds the supplier editor with the filter box and export button switched on, showing BM, MC and
// LJJE. The caption passed here is what the export writes as its title. The caller owns the
// returned editor; the tests wrap it in a unique_ptr.
MasterEditor *suppliersEditor(TDM_CS &dm)
{
    MasterEditor::Options o;
    o.filter = true;
    o.exportButton = true;
    return new MasterEditor(dm, MasterTables::suppliers(dm.db()), QStringLiteral("供货商信息"),
                            {GridColumn::text(QStringLiteral("BM"), QStringLiteral("编码")),
                             GridColumn::text(QStringLiteral("MC"), QStringLiteral("名称")),
                             GridColumn::text(QStringLiteral("LJJE"), QStringLiteral("累计金额"))},
                            o);
}

// Employee editor with the move buttons off. The tests below use it as the direct-mode editor,
// which posts rows and deletes stored rows at once.
MasterEditor *employeesEditor(TDM_CS &dm)
{
    MasterEditor::Options o;
    o.moveButtons = false;
    return new MasterEditor(dm, MasterTables::employees(dm.db()), QStringLiteral("员工资料"),
                            {GridColumn::text(QStringLiteral("BM"), QStringLiteral("编码")),
                             GridColumn::text(QStringLiteral("MC"), QStringLiteral("姓名"))},
                            o);
}

// Opens the cell's editor and types `text` into it; `commit` presses Enter as a user ends a cell.
void typeIntoCell(MasterEditor &e, int row, const QString &field, const QString &text, bool commit = true)
{
    DataGrid *grid = e.grid();
    grid->setCurrentCell(row, grid->columnIndex(field));
    QTableView *view = grid->view();
    view->setFocus();
    // Opens the delegate's editor on the current cell, so indexWidget can return it as a
    // QLineEdit.
    view->edit(view->currentIndex());
    auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(view->currentIndex()));
    // QVERIFY only returns from this helper, not from the calling test, although the failure is
    // still recorded.
    QVERIFY(editor);
    // Selecting all first makes the typed text replace the old value instead of being appended to
    // it.
    editor->selectAll();
    // Sends the whole string as one key event with Key_unknown, so multi-character and Chinese
    // text arrives in a single input.
    QTest::sendKeyEvent(QTest::KeyAction::Click, editor, Qt::Key_unknown, text, Qt::NoModifier);
    // Without Return the text stays uncommitted in the open editor; saveAndDuplicateRefusal relies
    // on this to check that a save picks up a cell still being typed in.
    if (commit)
        QTest::keyClick(editor, Qt::Key_Return);
}

QString shownCode(MasterEditor &e, int row)
{
    const QAbstractItemModel *m = e.grid()->gridModel();
    // The column comes from the table's field index and the value is read from the grid model in
    // that column. EditRole gives the stored value rather than its display text.
    return m->index(row, e.table().fieldIndex(QStringLiteral("BM"))).data(Qt::EditRole).toString();
}

} // namespace

class TestMasterEditor : public QObject
{
    Q_OBJECT
private:
    // Recreated for every test in init, so no test sees rows or connections left by another.
    std::unique_ptr<TestHome> m_home;
    Database &db() { return m_home->dm().db(); }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        const QString sql = QStringLiteral("insert into BM_GHS (BM, MC, LJJE) values (?, ?, ?)");
        // G01 carries LJJE 100 and G02 carries 0; both are rows 0 and 1 in the supplier editor.
        db().execute(sql, {QStringLiteral("G01"), QStringLiteral("甲供货商"), 100});
        db().execute(sql, {QStringLiteral("G02"), QStringLiteral("乙供货商"), 0});
    }
    void cleanup()
    {
        // Drops the handler exportTitledWithCaption installs, because its lambda captures a
        // QTemporaryDir that no longer exists after that test.
        FileDialogs::setHandler({});
        m_home.reset();
    }

    // A cell still being typed in is saved too; a repeated code is refused with every edit kept.
    void saveAndDuplicateRefusal()
    {
        ScriptedResponder responder;
        std::unique_ptr<MasterEditor> e(suppliersEditor(m_home->dm()));
        e->show();
        // Row 1 (G02) now carries G01, the same code as row 0, so the save must be refused.
        typeIntoCell(*e, 1, QStringLiteral("BM"), QStringLiteral("G01"));
        // The MC edit is left uncommitted, yet the asserts below expect the save to pick it up.
        typeIntoCell(*e, 1, QStringLiteral("MC"), QStringLiteral("丙供货商"), false);
        e->action(QStringLiteral("保存[&S]"))->trigger();
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("编码存在重复无法保存，请删除重复后重试")});
        QCOMPARE(responder.messages().first().caption, QStringLiteral("提示"));
        QCOMPARE(responder.messages().first().icon, Messages::Icon::Warning);
        // After the refusal the cache still holds both edits while the stored G02 row is
        // untouched.
        QVERIFY(e->table().isChanged());
        QCOMPARE(e->table().value(1, QStringLiteral("MC")).toString(), QStringLiteral("丙供货商"));
        QCOMPARE(db().scalar(QStringLiteral("select MC from BM_GHS where BM='G02'")).toString(), QStringLiteral("乙供货商"));

        responder.clear();
        // G03 removes the duplicate; the same save then stores the name typed before the refusal.
        typeIntoCell(*e, 1, QStringLiteral("BM"), QStringLiteral("G03"));
        e->action(QStringLiteral("保存[&S]"))->trigger();
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("保存成功！")});
        QVERIFY(!e->table().isChanged());
        QCOMPARE(db().scalar(QStringLiteral("select MC from BM_GHS where BM='G03'")).toString(), QStringLiteral("丙供货商"));
        // The cursor stays on the saved row.
        QCOMPARE(e->grid()->currentRow(), 1);
    }

    // A row another back office deleted meanwhile: the save says so (not "保存成功！", nor a
    // repeated code), and the edit stays to be dealt with.
    void savingRowDeletedElsewhere()
    {
        ScriptedResponder responder;
        std::unique_ptr<MasterEditor> e(suppliersEditor(m_home->dm()));
        e->show();
        typeIntoCell(*e, 1, QStringLiteral("MC"), QStringLiteral("丙供货商"));
        // A second connection to the same database stands in for another back office deleting G02
        // behind the editor's cached copy.
        Database other(QStringLiteral("other-back-office"));
        QVERIFY(m_home->openDatabase(other));
        other.execute(QStringLiteral("delete from BM_GHS where BM='G02'"));
        e->action(QStringLiteral("保存[&S]"))->trigger();
        // The message names the missing row's code instead of reporting success or a duplicate.
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("编码为“G02”的记录已被其他用户删除，修改未能保存！")});
        QCOMPARE(responder.messages().first().icon, Messages::Icon::Warning);
        QVERIFY(e->table().isChanged());
        QVERIFY(!db().exists(QStringLiteral("select 1 from BM_GHS where BM='G02'")));
    }

    // The letters the tool buttons show are Alt keys from anywhere in the editor.
    void altLettersRunTheButtons()
    {
        ScriptedResponder responder;
        std::unique_ptr<MasterEditor> e(suppliersEditor(m_home->dm()));
        e->show();
        // The Alt shortcuts only reach the editor once its window is active.
        QApplication::setActiveWindow(e.get());
        QVERIFY(QTest::qWaitForWindowActive(e.get()));
        typeIntoCell(*e, 1, QStringLiteral("MC"), QStringLiteral("丙供货商"));
        // Alt+S is sent to the grid view, not to a button, which shows the shortcut works from
        // anywhere inside the editor.
        QTest::keyClick(e->grid()->view(), Qt::Key_S, Qt::AltModifier);
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("保存成功！")});
        QCOMPARE(db().scalar(QStringLiteral("select MC from BM_GHS where BM='G02'")).toString(), QStringLiteral("丙供货商"));
        QTest::keyClick(e->grid()->view(), Qt::Key_E, Qt::AltModifier);
        // After the save nothing is changed, so closing asks no question; QTRY allows the close to
        // be processed later.
        QTRY_VERIFY(!e->isVisible());
    }

    // Closing with unsaved changes: Yes saves, a refused save keeps the window and the edits,
    // No drops cached changes (deleted rows stay stored), Cancel stays.
    void closeQuestion_data()
    {
        // answer is the reply to the close question, and storedRows the BM_GHS count afterwards.
        // After the G01 delete, only a successful Yes stores the deletion and leaves 1 row; every
        // other case keeps 2.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("duplicate");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("storedRows");
        // afterQuestion lists the messages expected after the close question itself.
        QTest::addColumn<QStringList>("afterQuestion");
        const QString refused = QStringLiteral("编码存在重复无法保存，请删除重复后重试");
        QTest::newRow("yes") << int(Messages::Answer::Yes) << false << true << 1 << QStringList{};
        QTest::newRow("yes, refused") << int(Messages::Answer::Yes) << true << false << 2 << QStringList{refused};
        QTest::newRow("no") << int(Messages::Answer::No) << false << true << 2 << QStringList{};
        QTest::newRow("cancel") << int(Messages::Answer::Cancel) << false << false << 2 << QStringList{};
    }
    void closeQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, duplicate);
        QFETCH(bool, closes);
        QFETCH(int, storedRows);
        QFETCH(QStringList, afterQuestion);
        ScriptedResponder responder;
        std::unique_ptr<MasterEditor> e(suppliersEditor(m_home->dm()));
        e->show();
        // In this cached editor the delete only removes G01 from the cache, leaving row 0 as G02.
        e->navigator()->button(GridNavigator::Delete)->click(); // G01, asked nothing
        QCOMPARE(e->table().rowCount(), 1);
        if (duplicate) {
            e->navigator()->button(GridNavigator::Insert)->click();
            // The inserted row becomes row 1, and giving it G02 duplicates the remaining stored
            // row.
            typeIntoCell(*e, 1, QStringLiteral("BM"), QStringLiteral("G02"));
        }
        QVERIFY(responder.messages().isEmpty());
        // The answer is queued before close() because the question is asked during the close.
        responder.enqueue(Messages::Answer(answer));
        // close() returns whether the window actually accepted the close.
        QCOMPARE(e->close(), closes);
        QCOMPARE(responder.messages().first().text, QStringLiteral("当前还没有保存，是否现在保存？"));
        QCOMPARE(responder.messages().first().buttons, Messages::Buttons::YesNoCancel);
        QCOMPARE(responder.messages().first().icon, Messages::Icon::Information);
        // mid(1) skips the close question, leaving any message the attempted save showed.
        QCOMPARE(responder.texts().mid(1), afterQuestion);
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from BM_GHS")).toInt(), storedRows);
        if (!closes) {
            QVERIFY(e->table().isChanged());
            QCOMPARE(e->table().rowCount(), duplicate ? 2 : 1);
        }
    }

    // A save the database refuses for another reason than a repeated code tells that reason,
    // never "编码存在重复…"; the edits stay, a "是" at closing that fails again keeps the window,
    // and "否" lets it go without them.
    void otherSaveFailuresTellTheirReason_data()
    {
        QTest::addColumn<QString>("fault");
        // Only the start of the text is compared, so the database's own wording may follow it.
        QTest::addColumn<QString>("reason"); // the start of the text shown
        QTest::newRow("read-only file") << "readonly" << "数据库文件只能读取，不能写入，操作没有完成";
        QTest::newRow("write refused") << "refused" << "供货商写入失败";
    }
    void otherSaveFailuresTellTheirReason()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        if (fault == QLatin1String("readonly") && TestHome::onServer())
            QSKIP("a read-only file is the SQLite file's");
        ScriptedResponder responder;
        std::unique_ptr<MasterEditor> e(suppliersEditor(m_home->dm()));
        e->show();
        typeIntoCell(*e, 1, QStringLiteral("MC"), QStringLiteral("丙供货商"));
        if (fault == QLatin1String("readonly"))
            db().execute(QStringLiteral("PRAGMA query_only = 1"));
        else
            TestFaults::refuse(db(), QStringLiteral("no_suppliers"), QStringLiteral("BM_GHS"), QStringLiteral("update"),
                               QStringLiteral("供货商写入失败"));
        e->action(QStringLiteral("保存[&S]"))->trigger();
        // Exactly one message appears, and it is the reason itself rather than a success or
        // duplicate text.
        QCOMPARE(responder.messages().size(), 1);
        QVERIFY2(responder.lastText().startsWith(reason), qPrintable(responder.lastText()));
        QCOMPARE(responder.messages().first().icon, Messages::Icon::Critical);
        QVERIFY(e->table().isChanged());

        responder.clear();
        responder.enqueue(Messages::Answer::Yes);
        // Yes retries the save, which fails the same way. That gives two messages, the question
        // and the reason, and the window stays open.
        QVERIFY(!e->close());
        QCOMPARE(responder.messages().size(), 2);
        QVERIFY(responder.lastText().startsWith(reason));
        QVERIFY(!responder.lastText().contains(QStringLiteral("编码存在重复")));

        responder.clear();
        responder.enqueue(Messages::Answer::No);
        // No closes the window without the edits.
        QVERIFY(e->close());
        // The fault is lifted before the read-back so the final query runs normally and shows
        // G02's original name survived.
        if (fault == QLatin1String("readonly"))
            db().execute(QStringLiteral("PRAGMA query_only = 0"));
        else
            TestFaults::allow(db(), QStringLiteral("no_suppliers"), QStringLiteral("BM_GHS"));
        QCOMPARE(db().scalar(QStringLiteral("select MC from BM_GHS where BM='G02'")).toString(), QStringLiteral("乙供货商"));
    }

    // Direct mode deletes a stored row in the database at once: only after a "是", "否"
    // preselected. A new row goes without a question.
    void directDeleteAsks()
    {
        ScriptedResponder responder;
        db().execute(QStringLiteral("insert into BM_YG (BM, MC) values ('001', '张三')"));
        std::unique_ptr<MasterEditor> e(employeesEditor(m_home->dm()));
        e->show();
        e->grid()->setCurrentRow(0);
        // No is answered first: the row must stay both in the editor and in BM_YG.
        responder.enqueue(Messages::Answer::No);
        e->navigator()->button(GridNavigator::Delete)->click();
        QCOMPARE(responder.messages().size(), 1);
        QCOMPARE(responder.messages().first().preselected, Messages::Answer::No);
        // The question names the code of the row about to be deleted.
        QVERIFY(responder.lastText().contains(QStringLiteral("001")));
        QCOMPARE(e->table().rowCount(), 1);
        QVERIFY(db().exists(QStringLiteral("select 1 from BM_YG where BM='001'")));

        responder.clear();
        responder.enqueue(Messages::Answer::Yes);
        e->navigator()->button(GridNavigator::Delete)->click();
        QCOMPARE(e->table().rowCount(), 0);
        // Yes removes the stored row at once, without a separate save.
        QVERIFY(!db().exists(QStringLiteral("select 1 from BM_YG where BM='001'")));

        responder.clear();
        e->navigator()->button(GridNavigator::Insert)->click();
        typeIntoCell(*e, 0, QStringLiteral("MC"), QStringLiteral("李四"));
        // A row that was never stored is deleted without any question.
        e->navigator()->button(GridNavigator::Delete)->click();
        QCOMPARE(e->table().rowCount(), 0);
        QVERIFY(responder.messages().isEmpty());
    }

    // Direct mode: leaving a row posts it; a refusal shows the database's text and keeps the
    // cursor on the row. Insert appends at the end whatever row the cursor is on.
    void directModePostsOnLeavingRow()
    {
        ScriptedResponder responder;
        db().execute(QStringLiteral("insert into BM_YG (BM, MC) values ('001', '张三'), ('002', '李四')"));
        std::unique_ptr<MasterEditor> e(employeesEditor(m_home->dm()));
        e->show();
        // The window must be exposed before cursor moves and editing behave as they do for a user.
        QVERIFY(QTest::qWaitForWindowExposed(e.get()));
        e->grid()->setCurrentRow(0);
        // The cursor sits on row 0 of two stored rows, yet the new row lands at index 2.
        e->navigator()->button(GridNavigator::Insert)->click();
        QCOMPARE(e->table().rowCount(), 3);
        QCOMPARE(e->grid()->currentRow(), 2);
        // Code 002 repeats a stored row, but no message appears while the cursor stays on the row.
        typeIntoCell(*e, 2, QStringLiteral("BM"), QStringLiteral("002"));
        typeIntoCell(*e, 2, QStringLiteral("MC"), QStringLiteral("王五"));
        QVERIFY(responder.messages().isEmpty());

        // Leaving the row posts it, which triggers the duplicate refusal.
        e->grid()->setCurrentRow(0);
        QCOMPARE(responder.messages().size(), 1);
        // A repeated code in the editor's words, never the database's.
        QCOMPARE(responder.lastText(), QStringLiteral("编码存在重复无法保存，请删除重复后重试"));
        QCOMPARE(responder.messages().first().icon, Messages::Icon::Warning);
        // The cursor is kept on the refused row, and that row is still pending in the cache.
        QCOMPARE(e->grid()->currentRow(), 2);
        QVERIFY(e->table().isPending(2));

        typeIntoCell(*e, 2, QStringLiteral("BM"), QStringLiteral("003"));
        e->grid()->setCurrentRow(0);
        // The message count is still 1, so posting with code 003 succeeded without showing
        // anything.
        QCOMPARE(responder.messages().size(), 1);
        QCOMPARE(db().scalar(QStringLiteral("select MC from BM_YG where BM='003'")).toString(), QStringLiteral("王五"));
        // A row appended and left untyped is dropped.
        e->navigator()->button(GridNavigator::Insert)->click();
        e->grid()->setCurrentRow(0);
        QCOMPARE(e->table().rowCount(), 3);
    }

    void filterKeepsMatchingRows()
    {
        std::unique_ptr<MasterEditor> e(suppliersEditor(m_home->dm()));
        // Only G02's MC contains this character.
        e->filterBox()->setText(QStringLiteral("乙"));
        QCOMPARE(e->grid()->gridModel()->rowCount(), 1);
        QCOMPARE(shownCode(*e, 0), QStringLiteral("G02"));
        // No stored row contains "%", so zero rows shows it is not taken as a wildcard that would
        // match both.
        e->filterBox()->setText(QStringLiteral("%"));
        QCOMPARE(e->grid()->gridModel()->rowCount(), 0);
        e->filterBox()->clear();
        QCOMPARE(e->grid()->gridModel()->rowCount(), 2);
    }

    void exportTitledWithCaption()
    {
        QTemporaryDir dir;
        // The handler returns a path without an extension; the export writes suppliers.xlsx, as
        // the open below expects.
        FileDialogs::setHandler([&](FileDialogs::Kind, const QString &, const QString &, const QString &) {
            return dir.filePath(QStringLiteral("suppliers"));
        });
        std::unique_ptr<MasterEditor> e(suppliersEditor(m_home->dm()));
        e->action(QStringLiteral("导出[&O]"))->trigger();
        XlsxBook book;
        QVERIFY(book.open(dir.filePath(QStringLiteral("suppliers.xlsx"))));
        // The caption given to suppliersEditor becomes the sheet's title in A1, in the font and
        // size checked here.
        QCOMPARE(book.text(QStringLiteral("A1")), QStringLiteral("供货商信息"));
        QCOMPARE(book.fontName(QStringLiteral("A1")), QStringLiteral("黑体"));
        QCOMPARE(book.fontSize(QStringLiteral("A1")), 18.0);
        // G02, the second seeded supplier, appears in A4.
        QCOMPARE(book.text(QStringLiteral("A4")), QStringLiteral("G02"));
    }

    // The pinyin rebuild walks the rows the filter shows, after a question whose default is No.
    void pinyinRebuild_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("initials");
        QTest::newRow("yes") << int(Messages::Answer::Yes) << QStringList{"ZS", "LS", "old"};
        QTest::newRow("no") << int(Messages::Answer::No) << QStringList{"old", "old", "old"};
    }
    void pinyinRebuild()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, initials);
        // Every row starts with JP 'old' so any rebuilt value stands out.
        const QString sql = QStringLiteral("insert into BM_KH (BM, MC, JP) values (?, ?, 'old')");
        db().execute(sql, {QStringLiteral("0001"), QStringLiteral("张三")});
        db().execute(sql, {QStringLiteral("0002"), QStringLiteral("李四")});
        db().execute(sql, {QStringLiteral("1003"), QStringLiteral("王五")});
        MasterTable::Definition d;
        d.table = QStringLiteral("BM_KH");
        d.listSql = QStringLiteral("select * from BM_KH where BM<>'999' order by BM");
        MasterEditor::Options o;
        o.filter = true;
        MasterEditor e(m_home->dm(), new MasterTable(db(), d), QStringLiteral("会员资料"),
                       {GridColumn::text(QStringLiteral("BM"), QStringLiteral("编码")),
                        GridColumn::text(QStringLiteral("MC"), QStringLiteral("姓名")),
                        GridColumn::text(QStringLiteral("JP"), QStringLiteral("简拼"))},
                       o);
        e.show();
        // The filter "000" shows 0001 and 0002 but hides 1003, so on Yes only the first two rows
        // get new values.
        e.filterBox()->setText(QStringLiteral("000"));
        ScriptedResponder responder;
        responder.enqueue(Messages::Answer(answer));
        e.rebuildPinyin();
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("您确定要重新生成简拼吗？")});
        QCOMPARE(responder.messages().first().preselected, Messages::Answer::No);
        QCOMPARE(responder.messages().first().icon, Messages::Icon::Question);
        QStringList seen;
        // Rows are read from the table, not the grid, so the hidden 1003 row is checked too and
        // keeps 'old'.
        for (int r = 0; r < 3; ++r)
            seen << e.table().value(r, QStringLiteral("JP")).toString();
        QCOMPARE(seen, initials);
        // The rebuild changes only the cache; nothing is saved here.
        QCOMPARE(e.table().isChanged(), answer == int(Messages::Answer::Yes));
        // Waits until no Tformspzx child remains, since the progress window may be removed after
        // the call returns.
        QTRY_VERIFY(e.findChildren<Tformspzx *>().isEmpty());
    }

    // Reaching the maximum closes the progress window.
    void progressWindowClosesAtMaximum()
    {
        QWidget owner;
        // The QPointer turns null once the window is destroyed, which is what the last check waits
        // for.
        QPointer<Tformspzx> p = new Tformspzx(&owner);
        p->show();
        QCOMPARE(p->windowTitle(), QStringLiteral("工作进度"));
        p->SetProgressMin(1);
        p->SetProgressMax(3);
        // Position 2 lies inside the range 1 to 3, so the window stays up.
        p->SetProgressPos(2);
        QVERIFY(p->isVisible());
        p->SetProgressPos(3);
        // Reaching the maximum of 3 must destroy the window, not just hide it.
        QTRY_VERIFY(!p);
    }
};

// QTEST_MAIN creates the QApplication the widgets need. The moc include is required because the
// Q_OBJECT test class is declared in this .cpp file.
QTEST_MAIN(TestMasterEditor)
#include "tst_mastereditor.moc"
