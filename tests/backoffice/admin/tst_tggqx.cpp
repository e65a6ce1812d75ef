/*
 * Works the rights editor TGGQX against a TestHome database. Employees go straight into BM_YG, the
 * editor is built on the same data module, and its lists, boxes and save button are driven as a
 * user would drive them. Saved rights are read back through RightsStore, so the stored tokens are
 * checked and not only the screen. The last test opens the editor from Tform1 and shows that the
 * main menus change only when the editor closes, not when it saves.
 */
#include "backoffice/admin/tggqx.h"
#include "backoffice/shell/tform1.h"
#include "core/rights.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

namespace {

// Inserts an employee whose login name equals its code, with an empty password and QX2 to QX4 left
// empty. qx1 fills menu list 1 and other fills the QXQT rights string, as the first test pairs
// them.
void addEmployee(TDM_CS &dm, const QString &code, const QString &name, const QString &qx1, const QString &other)
{
    dm.db().execute(QStringLiteral("insert into BM_YG (BM, MC, DLMC, MM, QX1, QX2, QX3, QX4, QXQT) "
                                   "values (?, ?, ?, '', ?, '', '', '', ?)"),
                    {code, name, code, qx1, other});
}

// Ticks or unticks every item of one menu list, separator lines included.
void setAll(QListWidget *list, Qt::CheckState state)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(state);
}

} // namespace

class TestTGGQX : public QObject
{
    Q_OBJECT
private slots:
    void lineText()
    {
        // A trailing accelerator is dropped from 保存(&S), yet A(&B) comes back whole, so not every
        // (&x) suffix is stripped. Text without one is returned as it is.
        QCOMPARE(TGGQX::lineText(QStringLiteral("保存(&S)")), QStringLiteral("保存"));
        QCOMPARE(TGGQX::lineText(QStringLiteral("A(&B)")), QStringLiteral("A(&B)"));
        QCOMPARE(TGGQX::lineText(QStringLiteral("压缩修复")), QStringLiteral("压缩修复"));
    }

    void opensOnTheLoggedInUser()
    {
        TestHome home;
        // QX1 of 116, ticks only item 6 of list 1, and QXQT of QX-12,16, ticks boxes 12 and 16.
        addEmployee(home.dm(), QStringLiteral("001"), QStringLiteral("甲"), QStringLiteral("116,"), QStringLiteral("QX-12,16,"));
        home.loginAs(QStringLiteral("001"));
        TGGQX editor(home.dm());
        QCOMPARE(editor.windowTitle(), QStringLiteral("权限设置"));
        // The box lists the added employee and 853, which TestHome already holds, and starts on
        // the logged-in employee.
        QCOMPARE(editor.employeeBox()->count(), 2);
        QCOMPARE(editor.employeeCode(), QStringLiteral("001"));
        // Each list has a fixed length; item 3 of list 1 is a separator line.
        QCOMPARE(editor.menuList(1)->count(), 14);
        QCOMPARE(editor.menuList(2)->count(), 15);
        QCOMPARE(editor.menuList(3)->count(), 17);
        QCOMPARE(editor.menuList(4)->count(), 30);
        QCOMPARE(editor.menuList(1)->item(3)->text(), QStringLiteral("-"));
        for (int i = 0; i < 14; ++i)
            QCOMPARE(editor.menuList(1)->item(i)->checkState() == Qt::Checked, i == 6);
        QCOMPARE(editor.menuList(2)->item(5)->checkState(), Qt::Checked); // empty column
        QVERIFY(editor.otherRightBox(12)->isChecked());
        QVERIFY(editor.otherRightBox(16)->isChecked());
        QVERIFY(!editor.otherRightBox(10)->isChecked());
        QCOMPARE(editor.otherRightBox(17)->text(), QStringLiteral("修改单号权"));

        // Choosing another employee unticks the boxes and loads that row.
        editor.employeeBox()->setCurrentIndex(editor.employeeBox()->findData(QStringLiteral("853")));
        QVERIFY(editor.otherRightBox(10)->isChecked());
        QCOMPARE(editor.menuList(1)->item(6)->checkState(), Qt::Checked);
        QCOMPARE(editor.menuList(1)->item(5)->checkState(), Qt::Checked);
    }

    // Two employees share a name with a quote in it: each keeps its own rights.
    void savesTheChosenEmployeeByCode()
    {
        TestHome home;
        const QString name = QStringLiteral("O'Brien");
        addEmployee(home.dm(), QStringLiteral("001"), name, QStringLiteral("110,"), QStringLiteral("QX-13,"));
        addEmployee(home.dm(), QStringLiteral("002"), name, QString(), QStringLiteral("QX-"));
        home.loginAs(QStringLiteral("853"));
        TGGQX editor(home.dm());
        editor.employeeBox()->setCurrentIndex(editor.employeeBox()->findData(QStringLiteral("002")));
        QCOMPARE(editor.employeeBox()->currentText(), name);

        // Leaves list 1 with items 6 and 8 ticked, list 2 empty, list 3 as loaded and list 4 with
        // only item 29.
        setAll(editor.menuList(1), Qt::Unchecked);
        editor.menuList(1)->item(6)->setCheckState(Qt::Checked);
        editor.menuList(1)->item(8)->setCheckState(Qt::Checked);
        setAll(editor.menuList(2), Qt::Unchecked);
        setAll(editor.menuList(4), Qt::Unchecked);
        editor.menuList(4)->item(29)->setCheckState(Qt::Checked);
        editor.otherRightBox(16)->setChecked(true);
        editor.otherRightBox(10)->setChecked(true);

        ScriptedResponder boxes;
        QTest::mouseClick(editor.saveButton(), Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("保存成功！")});
        QCOMPARE(boxes.messages().first().caption, QStringLiteral("提示"));

        // Read back by code: items 6 and 8 become 116,118, and an empty list 2 is stored as null.
        // List 3, loaded from an empty column, saves every one of its 17 tokens, and item 29 of
        // list 4 is 439,. Other rights come out as 10 before 16 even though box 16 was ticked
        // first.
        const auto saved = RightsStore(home.dm().db()).load(QStringLiteral("002"));
        QCOMPARE(saved->menus[0], QStringLiteral("116,118,"));
        QCOMPARE(saved->menus[1], QStringLiteral("null"));
        QString all3;
        for (int i = 0; i < 17; ++i)
            all3 += Rights::menuToken(3, i);
        QCOMPARE(saved->menus[2], all3);
        QCOMPARE(saved->menus[3], QStringLiteral("439,"));
        QCOMPARE(saved->other, QStringLiteral("QX-10,16,"));
        // Employee 001 shares the name but keeps 110, and QX-13,, so the update went by code and
        // not by name.
        const auto other = RightsStore(home.dm().db()).load(QStringLiteral("001"));
        QCOMPARE(other->menus[0], QStringLiteral("110,"));
        QCOMPARE(other->other, QStringLiteral("QX-13,"));
        // The editor shows the row as saved.
        QCOMPARE(editor.employeeCode(), QStringLiteral("002"));
        // The stored null reloads with nothing ticked in list 2.
        QCOMPARE(editor.menuList(2)->item(0)->checkState(), Qt::Unchecked);
        QVERIFY(editor.otherRightBox(16)->isChecked());
    }

    // Closing the editor applies the new menu rights to the main window at once.
    void closingAppliesMenuRights()
    {
        TestHome home;
        addEmployee(home.dm(), QStringLiteral("001"), QStringLiteral("甲"), QString(), QStringLiteral("QX-"));
        home.loginAs(QStringLiteral("001"));
        Tform1 w(home.dm());
        // With an empty QX1, every menu starts enabled for 001.
        w.SetupQX();
        QVERIFY(w.menuAction(QStringLiteral("CD_ZTBF"))->isEnabled());
        QVERIFY(w.clickMenuItem(QStringLiteral("CD_QXSZ")));
        auto *editor = qobject_cast<TGGQX *>(w.openWindow(QStringLiteral("CD_QXSZ")));
        QVERIFY(editor);
        QCOMPARE(editor->parentWidget()->size().width() >= 761, true);
        editor->menuList(1)->item(4)->setCheckState(Qt::Unchecked);
        ScriptedResponder boxes;
        // Saving alone leaves the main menus as they were, so CD_ZTBF stays enabled.
        editor->save();
        QVERIFY(w.menuAction(QStringLiteral("CD_ZTBF"))->isEnabled());
        QTest::mouseClick(editor->exitButton(), Qt::LeftButton);
        // Exit applies the saved rights: unticking item 4 of list 1 disables CD_ZTBF while CD_ZTHF
        // stays enabled. The window lookup is then polled with event processing until it comes
        // back empty.
        QVERIFY(!w.menuAction(QStringLiteral("CD_ZTBF"))->isEnabled());
        QVERIFY(w.menuAction(QStringLiteral("CD_ZTHF"))->isEnabled());
        QTRY_VERIFY(!w.openWindow(QStringLiteral("CD_QXSZ")));
    }
};

QTEST_MAIN(TestTGGQX)
#include "tst_tggqx.moc"
