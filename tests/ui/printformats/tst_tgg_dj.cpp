/*
 * Drives the print-format settings dialog TGG_DJ against a TestHome database. The tests check that
 * loading a code fills the grid, that a file picked through the file-dialog seam is stored by name
 * only, and that closing with unsaved edits asks Yes/No/Cancel and acts on the answer. FileDialogs
 * and ReportDesigner handlers are replaced inside tests so no real picker or designer opens, and
 * cleanup clears both after each test. ScriptedResponder records every message box the dialog
 * raises and supplies queued answers. Other tests check that 位置 names leading out of PrintFormat/
 * are refused at save and design, and that showForCode goes through its handler.
 */
#include "core/messages.h"
#include "tests/support/scriptedresponder.h"
#include "core/paths.h"
#include "core/ui/filedialogs.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "tests/support/testfaults.h"
#include "ui/printformats/tgg_dj.h"
#include "ui/report/reportdesigner.h"

#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace {

// Reads DZ for the GG_DJ row whose DM equals code, binding code as given. It queries the database
// directly, so assertions see what was committed rather than what the grid shows.
QString storedFile(TestHome &home, const QString &code)
{
    return home.dm().db().scalar(QStringLiteral("select DZ from GG_DJ where DM=?"), {code}).toString();
}

} // namespace

class TestTGG_DJ : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs cleanup after every test function. Clearing the handlers here stops a lambda
    // that captured a finished test's locals from being called by a later test.
    void cleanup()
    {
        FileDialogs::setHandler({});
        ReportDesigner::setHandler({});
    }

    // Each row pairs a code with the number of grid rows expected. "XSD" and "Bb_Lsz" expect one
    // row despite their spelling, so lookup ignores case, while "nosuch" expects an empty grid.
    void rowsFollowTheCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("rows");
        QTest::newRow("as stored") << "xsd" << 1;
        QTest::newRow("upper case") << "XSD" << 1;
        QTest::newRow("mixed, stored upper") << "Bb_Lsz" << 1;
        QTest::newRow("no row") << "nosuch" << 0;
    }
    void rowsFollowTheCode()
    {
        QFETCH(QString, code);
        QFETCH(int, rows);
        TestHome home;
        TGG_DJ dialog(home.dm().db());
        dialog.load(code);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("打印格式设置"));
        // Column 0 holds the code and is hidden; columns 1 and 2 are headed 名称 and 位置.
        QCOMPARE(dialog.grid()->rowCount(), rows);
        QVERIFY(dialog.grid()->isColumnHidden(0));
        QCOMPARE(dialog.grid()->horizontalHeaderItem(1)->text(), QStringLiteral("名称"));
        QCOMPARE(dialog.grid()->horizontalHeaderItem(2)->text(), QStringLiteral("位置"));
        if (rows) {
            // The hidden code cell is compared without case because the stored spelling can differ
            // from the one passed to load.
            QVERIFY(dialog.grid()->item(0, 0)->text().compare(code, Qt::CaseInsensitive) == 0);
            QVERIFY(dialog.grid()->item(0, 2)->text().endsWith(QStringLiteral(".frf")));
        }
    }

    void fileChosenElsewhereStoresItsName()
    {
        TestHome home;
        ScriptedResponder responder;
        QStringList asked;
        // The handler stands in for the file picker: it records the title, starting folder and
        // filter, then returns an absolute path outside the home. The test expects only the file
        // name of that path to be stored.
        FileDialogs::setHandler([&](FileDialogs::Kind, const QString &title, const QString &folder, const QString &filter) {
            asked << title << folder << filter;
            return QStringLiteral("/media/usb/格式/新销售单.frf");
        });
        TGG_DJ dialog(home.dm().db());
        dialog.load(QStringLiteral("XSD"));
        dialog.show();
        // The ellipsis sits in the "位置" cell's editor.
        dialog.grid()->setCurrentCell(0, 2);
        dialog.grid()->edit(dialog.grid()->currentIndex());
        auto *ellipsis = dialog.grid()->findChild<QToolButton *>(QStringLiteral("ellipsis"));
        QVERIFY(ellipsis);
        ellipsis->click();
        QCOMPARE(asked.value(0), QStringLiteral("选择打印格式"));
        // The picker opens in the resolved PrintFormat folder, the folder that stored names are
        // later resolved against.
        QCOMPARE(asked.value(1), Paths::resolve(QStringLiteral("PrintFormat")));
        QVERIFY(asked.value(2).contains(QStringLiteral("*.frf")));
        dialog.saveButton()->click();
        // A successful save raises exactly one information box, captioned 提示.
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("保存成功！")});
        QCOMPARE(responder.messages().first().caption, QStringLiteral("提示"));
        QCOMPARE(responder.messages().first().icon, Messages::Icon::Information);
        // The row was loaded as "XSD" but is read back as "xsd", and DZ holds only 新销售单.frf: the
        // directory part of the picked path is dropped.
        QCOMPARE(storedFile(home, QStringLiteral("xsd")), QStringLiteral("新销售单.frf"));
        // Saving clears the modified flag, so the close below has nothing to ask about.
        QVERIFY(!dialog.table().isModified());
        dialog.close();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(responder.messages().size(), 1); // nothing left to ask
    }

    // Each answer to the unsaved-changes question maps to whether the dialog stays open and
    // whether the edit reaches the database.
    void closingAfterAnEdit_data()
    {
        QTest::addColumn<Messages::Answer>("answer");
        QTest::addColumn<bool>("stillOpen");
        QTest::addColumn<bool>("saved");
        QTest::newRow("Yes saves and closes") << Messages::Answer::Yes << false << true;
        QTest::newRow("No drops the edit") << Messages::Answer::No << false << false;
        QTest::newRow("Cancel stays") << Messages::Answer::Cancel << true << false;
    }
    void closingAfterAnEdit()
    {
        QFETCH(Messages::Answer, answer);
        QFETCH(bool, stillOpen);
        QFETCH(bool, saved);
        TestHome home;
        ScriptedResponder responder;
        // PrintFormatCaller is a static set to "Q" before the dialog opens. The final check
        // expects "H" once the dialog has actually closed, and "Q" unchanged when Cancel keeps it
        // open.
        TGG_DJ::PrintFormatCaller = QStringLiteral("Q");
        TGG_DJ dialog(home.dm().db());
        dialog.load(QStringLiteral("rkd"));
        dialog.show();
        // Setting a cell's text directly counts as an unsaved edit, so the exit button must ask
        // before closing.
        dialog.grid()->item(0, 2)->setText(QStringLiteral("入库单2.frf"));
        responder.enqueue(answer);
        dialog.exitButton()->click();
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("当前还没有保存，是否现在保存？")});
        QCOMPARE(responder.messages().first().buttons, Messages::Buttons::YesNoCancel);
        QCOMPARE(responder.messages().first().caption, QStringLiteral("提示"));
        QCOMPARE(dialog.isVisible(), stillOpen);
        // rkd starts out as 采购入库单打印格式.frf; only Yes writes the new name.
        QCOMPARE(storedFile(home, QStringLiteral("rkd")),
                 saved ? QStringLiteral("入库单2.frf") : QStringLiteral("采购入库单打印格式.frf"));
        QCOMPARE(TGG_DJ::PrintFormatCaller, stillOpen ? QStringLiteral("Q") : QStringLiteral("H"));
    }

    void yesWithAFailingSaveKeepsTheEdits()
    {
        TestHome home;
        // Update statements on GG_DJ are made to fail, so every save attempt in this test reports
        // 保存失败！.
        TestFaults::refuse(home.dm().db(), QStringLiteral("no_edit"), QStringLiteral("GG_DJ"), QStringLiteral("update"),
                           QStringLiteral("read only"));
        ScriptedResponder responder;
        TGG_DJ dialog(home.dm().db());
        dialog.load(QStringLiteral("xsd"));
        dialog.show();
        dialog.grid()->item(0, 1)->setText(QStringLiteral("新名称"));
        responder.enqueue(Messages::Answer::Yes);
        dialog.close();
        QCOMPARE(responder.texts(),
                 (QStringList{QStringLiteral("当前还没有保存，是否现在保存？"), QStringLiteral("保存失败！")}));
        QCOMPARE(responder.messages().last().caption, QStringLiteral("提示"));
        // A failed save after Yes keeps the dialog open with the edit still in the grid and still
        // flagged as modified, while the database keeps the original name.
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.grid()->item(0, 1)->text(), QStringLiteral("新名称"));
        QVERIFY(dialog.table().isModified());
        QCOMPARE(home.dm().db().scalar(QStringLiteral("select MC from GG_DJ where DM='xsd'")).toString(),
                 QStringLiteral("销售单打印格式"));
        // "保存" fails the same way.
        responder.clear();
        dialog.saveButton()->click();
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("保存失败！")});
        // With the table still modified, answering No closes the dialog without saving.
        responder.enqueue(Messages::Answer::No);
        dialog.close();
        QVERIFY(!dialog.isVisible());
    }

    // Closing right after a load asks nothing. Opening an editor on a cell, even without changing
    // its text, is then enough to make closing ask.
    void enteringACellCountsAsAnEdit()
    {
        TestHome home;
        ScriptedResponder responder;
        TGG_DJ dialog(home.dm().db());
        dialog.load(QStringLiteral("xsd"));
        dialog.show();
        dialog.close();
        QVERIFY(responder.messages().isEmpty());
        dialog.show();
        // Reloading gives an unmodified table again, so the question that follows comes from
        // opening the editor alone.
        dialog.load(QStringLiteral("xsd"));
        dialog.grid()->setCurrentCell(0, 1);
        dialog.grid()->edit(dialog.grid()->currentIndex());
        responder.enqueue(Messages::Answer::No);
        dialog.close();
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("当前还没有保存，是否现在保存？")});
    }

    // The designer handler records the path instead of opening anything. For BB_LSZ, that path is
    // the row's file name resolved inside the home's PrintFormat folder.
    void designOpensTheRowsTemplate()
    {
        TestHome home;
        QStringList opened;
        ReportDesigner::setHandler([&](const QString &path) {
            opened << path;
            return true;
        });
        TGG_DJ dialog(home.dm().db());
        dialog.load(QStringLiteral("BB_LSZ"));
        dialog.show();
        dialog.designButton()->click();
        QCOMPARE(opened, QStringList{home.file(QStringLiteral("PrintFormat/流水账打印格式1.frf"))});
        // Saves a screenshot of the dialog into the test home.
        dialog.grab().save(home.file(QStringLiteral("tgg_dj.png")));
    }

    // "位置" takes a plain file name of PrintFormat/. A path, or a name whose file is a link out of
    // the folder, is refused with the reason at "保存" and at "设计": nothing is stored, no
    // designer opens, and the name stays in its cell to be mended.
    void namesOutsideTheFolderAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        // One reason text covers every name that carries a separator or names the parent. %1 takes
        // the name exactly as typed, backslashes included.
        const QString path = QStringLiteral("打印格式文件“%1”不是文件名：只能填写 PrintFormat 文件夹中的文件名，不能含路径。");
        QTest::newRow("up and out") << "../../h.frf" << path.arg("../../h.frf");
        QTest::newRow("Windows path") << "..\\..\\h.frf" << path.arg("..\\..\\h.frf");
        QTest::newRow("absolute") << "/tmp/h.frf" << path.arg("/tmp/h.frf");
        QTest::newRow("a subfolder") << "sub/h.frf" << path.arg("sub/h.frf");
        QTest::newRow("the parent itself") << ".." << path.arg("..");
        // Links are judged by their target, not their name. link.frf and dangling.frf (whose
        // target does not exist) both lead out, while same.frf points at a file inside PrintFormat
        // and, with an empty reason, is accepted.
        QTest::newRow("link out of the folder") << "link.frf"
                                                << QStringLiteral("打印格式文件“link.frf”指向 PrintFormat 文件夹以外，不能使用。");
        QTest::newRow("dangling link") << "dangling.frf"
                                       << QStringLiteral("打印格式文件“dangling.frf”指向 PrintFormat 文件夹以外，不能使用。");
        QTest::newRow("link to a template beside it") << "same.frf" << QString();
    }
    void namesOutsideTheFolderAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        TestHome home;
        // Sets up outside.frf in the home, link.frf pointing at it, dangling.frf pointing at
        // gone.frf (which is never created), and same.frf pointing at 其他格式.frf inside PrintFormat.
        QFile outside(home.file(QStringLiteral("outside.frf")));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.close();
        QVERIFY(QFile::link(home.file(QStringLiteral("outside.frf")), home.file(QStringLiteral("PrintFormat/link.frf"))));
        QVERIFY(QFile::link(home.file(QStringLiteral("gone.frf")), home.file(QStringLiteral("PrintFormat/dangling.frf"))));
        QFile beside(home.file(QStringLiteral("PrintFormat/其他格式.frf")));
        QVERIFY(beside.open(QIODevice::WriteOnly));
        beside.close();
        QVERIFY(QFile::link(beside.fileName(), home.file(QStringLiteral("PrintFormat/same.frf"))));
        QStringList opened;
        ReportDesigner::setHandler([&](const QString &path) {
            opened << path;
            return true;
        });
        ScriptedResponder responder;
        TGG_DJ dialog(home.dm().db());
        dialog.load(QStringLiteral("xsd"));
        dialog.show();
        dialog.grid()->item(0, 2)->setText(name);
        dialog.designButton()->click();
        dialog.saveButton()->click();
        // The accepted link is handed to the designer under its own path, not its target's, and is
        // stored as typed.
        if (reason.isEmpty()) {
            QCOMPARE(opened, QStringList{home.file(QStringLiteral("PrintFormat/same.frf"))});
            QCOMPARE(responder.texts(), QStringList{QStringLiteral("保存成功！")});
            QCOMPARE(storedFile(home, QStringLiteral("xsd")), name);
            return;
        }
        QVERIFY(opened.isEmpty());
        // A refused name raises the same warning twice, once from design and once from save. DZ
        // keeps its original value, the table stays modified, and the current cell returns to
        // column 2 with the name unchanged.
        QCOMPARE(responder.texts(), (QStringList{reason, reason}));
        QCOMPARE(responder.messages().last().icon, Messages::Icon::Warning);
        QCOMPARE(storedFile(home, QStringLiteral("xsd")), QStringLiteral("销售单打印格式.frf"));
        QVERIFY(dialog.table().isModified());
        QCOMPARE(dialog.grid()->currentColumn(), 2);
        QCOMPARE(dialog.grid()->item(0, 2)->text(), name);
        // Closing asks, and "是" meets the same refusal and keeps the dialog open.
        responder.clear();
        responder.enqueue(Messages::Answer::Yes);
        dialog.close();
        QCOMPARE(responder.texts(), (QStringList{QStringLiteral("当前还没有保存，是否现在保存？"), reason}));
        QVERIFY(dialog.isVisible());
        // Answering No lets the still-modified dialog close so the test can finish.
        responder.enqueue(Messages::Answer::No);
        dialog.close();
    }

    // showForCode passes the code to the installed show handler instead of opening a dialog. The
    // handler is cleared right away because it captures a local list.
    void showForCodeGoesThroughTheSeam()
    {
        TestHome home;
        QStringList codes;
        TGG_DJ::setShowHandler([&](const QString &code) { codes << code; });
        TGG_DJ::showForCode(home.dm().db(), QStringLiteral("SRD"));
        TGG_DJ::setShowHandler({});
        QCOMPARE(codes, QStringList{QStringLiteral("SRD")});
    }
};

QTEST_MAIN(TestTGG_DJ)
#include "tst_tgg_dj.moc"
