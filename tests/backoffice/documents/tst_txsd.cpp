/*
 * Tests the sales form Txsd as used at the checkout desk. It covers quick entry of goods by
 * barcode or short code, quantities typed into the same box, customer lookup and price levels,
 * refused grid cells and user rights. It also covers points, approval and the steps that follow
 * it, raw receipts written to a port file, and the payment dialog XSDJZ. init seeds two goods with
 * stock, three customers at different price levels, and the shared choosers under an owner widget;
 * cleanup destroys them before the home. Keys such as F1, F2, F5 and "/" are sent to a shown,
 * activated form, as a cashier would press them.
 */
#include "backoffice/documents/txsd.h"
#include "backoffice/masterdata/choosers.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/gbk.h"
#include "core/inifile.h"
#include "core/runvalues.h"
#include "core/settings.h"
#include "core/gridlayout.h"
#include "core/ui/datagrid.h"
#include "core/ui/tggbd.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "tests/support/ui/windowtesting.h"
#include "ui/choosers/txspxxs.h"
#include "ui/choosers/txzkh.h"
#include "ui/choosers/txzsp_xs.h"
#include "ui/documents/gridnavigator.h"
#include "ui/masterdata/tbm_tp.h"
#include "ui/members/ttjkh.h"
#include "ui/payment/txsdjz.h"
#include "ui/settings/tbmsz.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

using WindowTesting::activate;
using WindowTesting::whenShown;

namespace {

// Each goods gets the barcode given, MC 商品+code and JP SP+code. LSJ and SJ1 both take price and
// SJ2 takes level2, so a customer at price level 2 pays 8 for goods 0001 while the walk-in buyer
// pays 10.
void addGoods(const Database &db, const QString &code, const QString &barcode, double price, double level2)
{
    db.execute(QStringLiteral("insert into BM_SP (BM, MC, TXM, JP, DW, LSJ, SJ1, SJ2, TDZ, TJF, JFGZ) "
                              "values (?, ?, ?, ?, '个', ?, ?, ?, 1, 1, '')"),
               {code, QStringLiteral("商品") + code, barcode, QStringLiteral("SP") + code, price, price, level2});
}

// KCJE is quantity times cost and CBJJ is the cost. Goods 0002 gets two batches, B1 at 1 and B2 at
// 2, which is why its quick entry opens the stock chooser.
void addStock(const Database &db, const QString &code, const QString &batch, double quantity, double cost)
{
    db.execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, YXQZ, KCSL, KCJE, CBJJ) "
                              "values (?, ?, '2027-01-01 00:00:00', ?, ?, ?)"),
               {code, batch, quantity, quantity * cost, cost});
}

// Every customer gets ZK 1, 20 of stored value and 5.5 owing, shown as 20.00 and 5.50. JG names
// the price level and JP is KH+code.
void addCustomer(const Database &db, const QString &code, const QString &name, const QString &level)
{
    db.execute(QStringLiteral("insert into BM_KH (BM, MC, JP, JG, ZK, ZHYE, ZHQK) values (?, ?, ?, ?, 1, 20, 5.5)"),
               {code, name, QStringLiteral("KH") + code, level});
}

// Enter pressed in a box after its text was put there.
void enter(QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->setText(text);
    QTest::keyClick(box, Qt::Key_Return);
}

// An absent file reads as "<missing>", so it never equals an empty one. The tests compare against
// empty bytes for ports that exist but received nothing.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A port name of the settings pointed at `device`, made as an empty file when `make`.
void pointPort(const QString &port, const QString &device, bool make)
{
    if (make) {
        QFile f(device);
        f.open(QIODevice::WriteOnly);
    }
    IniFile::write(Settings::file(), QLatin1String(Settings::PortsSection), port, device);
}

// The receipt template of the tests and what it prints for 3 of goods 0001 at 10.00.
const char *const ReceiptTemplateText = "[Title]\nCount=1\nT0=[id]\n[Data]\nCount=1\nD0=[spmc,8][sl,4][je,8]\n"
                                        "[Footer]\nCount=1\nF0=合计[zje,8]\n";
// Follows the template above. The title carries the number; the data line carries name, quantity
// and amount padded to 8, 4 and 8 bytes; the footer carries the total. 商品0001 is 8 bytes in GBK,
// so it gets no padding, while 3 becomes "   3" and 30.00 becomes "   30.00". The bytes at both
// ends are compared as they stand.
QByteArray receiptOfThree(const QString &number)
{
    return QByteArray("\x1c\x26") + number.toLatin1() + "\r\n" + Gbk::encode(QStringLiteral("商品0001")) + "   3   30.00\r\n"
           + Gbk::encode(QStringLiteral("合计")) + "   30.00\r\n" + QByteArray("\x1c\x2e");
}

} // namespace

class TestTxsd : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    // Parent of the choosers and of the add-member dialog made in init, so resetting it in cleanup
    // deletes them.
    std::unique_ptr<QWidget> m_owner;

    TDM_CS &dm() { return m_home->dm(); }
    const Database &db() { return m_home->dm().db(); }

    // Shown and activated so that key presses and focus checks reach the form; the caller owns it.
    std::unique_ptr<Txsd> shownForm()
    {
        auto form = std::make_unique<Txsd>(dm());
        form->show();
        activate(form.get());
        return form;
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        Clock::set(QDateTime(QDate(2026, 3, 14), QTime(9, 41)));
        m_home->loginAs(QStringLiteral("853"));
        // Two price decimals make amounts show as 10.00, 30.00 and so on.
        dm().PriceDecimals = 2;
        addGoods(db(), QStringLiteral("0001"), QStringLiteral("6900001"), 10, 8);
        addStock(db(), QStringLiteral("0001"), QStringLiteral("A1"), 50, 6);
        addGoods(db(), QStringLiteral("0002"), QStringLiteral("6900002"), 4, 4);
        addStock(db(), QStringLiteral("0002"), QStringLiteral("B1"), 5, 1);
        addStock(db(), QStringLiteral("0002"), QStringLiteral("B2"), 5, 2);
        addCustomer(db(), QStringLiteral("0101"), QStringLiteral("王一"), QStringLiteral("原价"));
        addCustomer(db(), QStringLiteral("0102"), QStringLiteral("王二"), QStringLiteral("售价二"));
        addCustomer(db(), QStringLiteral("0103"), QStringLiteral("王三"), QStringLiteral("售价一"));
        m_owner = std::make_unique<QWidget>();
        // The choosers and the member dialog are made here under m_owner; the tests then reach
        // them through their globals xzkh, xspxxs, XZSP_XS and TJKH.
        createChoosers(dm(), m_owner.get());
        createAddMemberDialog(dm(), m_owner.get());
    }
    void cleanup()
    {
        // The picture window may have been made by a test, so it is deleted and the previewed code
        // cleared before the next test.
        delete BM_TP;
        PreviewGoodsCode.clear();
        m_owner.reset();
        m_home.reset();
    }

    // A double-click on a line shows its goods' picture, without waiting and without claiming
    // the picture window for the goods master.
    void doubleClickShowsPicture()
    {
        ScriptedResponder responder;
        auto form = shownForm();
        // F1 starts a new sale with focus in the quick entry box.
        QTest::keyClick(form.get(), Qt::Key_F1);
        enter(form->quickEntryBox(), QStringLiteral("6900001"));
        QCOMPARE(form->document().lines().count(), 1);
        // The name may sit among the frozen columns.
        const int name = form->grid()->column(form->grid()->columnIndex(QStringLiteral("SPMC"))).sourceColumn;
        // Clicks go to whichever view shows the name column: the frozen view when the main view
        // hides it.
        QTableView *view = form->grid()->view()->isColumnHidden(name) ? form->grid()->frozenView() : form->grid()->view();
        const QModelIndex cell = view->model()->index(0, name);
        // The first click of a double-click, then the second.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        QVERIFY(BM_TP);
        QVERIFY(BM_TP->isVisible());
        QCOMPARE(BM_TP->goodsCode(), QStringLiteral("0001"));
        QCOMPARE(PreviewGoodsCode, QStringLiteral("0001"));
        QVERIFY(PictureCaller.isEmpty());
        QVERIFY(responder.messages().isEmpty());
    }

    // 新增, a scan, a typed quantity and "/" as at the desk: the sale is saved for the payment.
    void newScanQuantityCheckout()
    {
        ScriptedResponder responder;
        auto form = shownForm();
        QCOMPARE(form->windowTitle(), QStringLiteral("销售出库单"));
        QVERIFY(!form->approveButton()->isVisible());
        QVERIFY(!form->checkoutButton()->isEnabled());
        QTest::keyClick(form.get(), Qt::Key_F1);
        // The number joins the clock's date 20260314, the user code 853 and the serial 00001. A
        // new sale starts on the walk-in customer 999 at price level 0.
        QCOMPARE(form->numberBox()->text(), QStringLiteral("2026031485300001"));
        QCOMPARE(form->customerCodeBox()->text(), QStringLiteral("999"));
        QCOMPARE(form->customerNameBox()->text(), QStringLiteral("零售客户"));
        QVERIFY(form->customerNameBox()->isEnabled()); // the walk-in buyer's name is typed
        QCOMPARE(form->priceLevelBox()->currentText(), QStringLiteral("0"));
        QVERIFY(form->quickEntryBox()->hasFocus());

        // The barcode of 0001 adds one line at quantity 1 and price 10.
        enter(form->quickEntryBox(), QStringLiteral("6900001"));
        QCOMPARE(form->document().lines().count(), 1);
        QCOMPARE(form->amountDueBox()->text(), QStringLiteral("10.00"));
        // A bare number in the quick entry box becomes the current line's quantity, not a code: 3
        // × 10.00 = 30.00. The box is then emptied for the next entry.
        enter(form->quickEntryBox(), QStringLiteral("3"));
        QCOMPARE(form->amountDueBox()->text(), QStringLiteral("30.00"));
        QVERIFY(form->quickEntryBox()->text().isEmpty());
        QVERIFY(form->checkoutButton()->isEnabled());
        // The walk-in customer has no stored value, hence 0.00.
        QCOMPARE(form->balanceBox()->text(), QStringLiteral("0.00"));

        // "/" saves and is never typed.
        QTest::keyClick(form->quickEntryBox(), '/');
        QVERIFY(form->quickEntryBox()->text().isEmpty());
        QVERIFY(responder.messages().isEmpty());
        // Nothing has been paid yet, so all 30 is owing (QK) and there is no change (ZL).
        const auto saved = db().rows(QStringLiteral("select ZJE, QK, ZL, JF from XSD_ZB where ID=?"),
                                     {QStringLiteral("2026031485300001")});
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.first().value(0).toDouble(), 30.0);
        QCOMPARE(saved.first().value(1).toDouble(), 30.0);
        QCOMPARE(saved.first().value(2).toDouble(), 0.0);
        QCOMPARE(saved.first().value(3).toDouble(), 0.0); // the walk-in buyer earns none
        QVERIFY(!form->document().isModified());

        // Delete in the grid; with no line there is no amount due and no checkout.
        form->grid()->view()->setFocus();
        // The line must be current for Delete in the grid to remove it.
        form->setCurrentLine(0);
        QTest::keyClick(form->grid()->view(), Qt::Key_Delete);
        QVERIFY(form->document().lines().isEmpty());
        QVERIFY(form->amountDueBox()->text().isEmpty());
        QVERIFY(!form->checkoutButton()->isEnabled());
        // F5 with no lines does nothing and shows no message.
        QTest::keyClick(form.get(), Qt::Key_F5);
        QVERIFY(responder.messages().isEmpty());
    }

    // The tool bar and the form keys take no focus from the grid: a quantity still being typed counts.
    void cellBeingTypedCounts_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("保存") << false;
        QTest::newRow("F5") << true;
    }
    void cellBeingTypedCounts()
    {
        QFETCH(bool, byKey);
        ScriptedResponder responder;
        auto form = shownForm();
        QTest::keyClick(form.get(), Qt::Key_F1);
        enter(form->quickEntryBox(), QStringLiteral("6900001"));
        DataGrid *grid = form->grid();
        const int quantity = grid->columnIndex(QStringLiteral("SL"));
        grid->setCurrentCell(0, quantity);
        // Opens the quantity editor and leaves "4" in it uncommitted. Both the 保存 action and F5 in
        // the editor commit it first, so SL is 4 and the total 4 × 10 = 40.
        grid->view()->edit(grid->gridModel()->index(0, grid->column(quantity).sourceColumn));
        QLineEdit *editor = nullptr;
        QTRY_VERIFY((editor = qobject_cast<QLineEdit *>(QApplication::focusWidget())));
        editor->setText(QStringLiteral("4"));
        if (byKey)
            QTest::keyClick(editor, Qt::Key_F5);
        else
            form->action(QStringLiteral("保存[&S]"))->trigger();
        QCOMPARE(db().scalar(QStringLiteral("select SL from XSD_MX")).toDouble(), 4.0);
        QCOMPARE(db().scalar(QStringLiteral("select ZJE from XSD_ZB")).toDouble(), 40.0);
    }

    // A refused cell holds and shows what it held before, and the line's figures stay with it;
    // a refused goods code puts back the line's code. What is saved is what is shown.
    void refusedCellKeepsItsValue_data()
    {
        // Each row types one refused value into one cell of the single 0001 line. The message is
        // compared whole, including the line number and code for price and discount.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("数量 beyond the amount range") << "SL" << "1000000000" << "金额超出范围！";
        QTest::newRow("数量 no number") << "SL" << "abc" << "请输入正确的数值！";
        QTest::newRow("单价 below 0") << "DJ" << "-100" << "第1行（0001）：单价不能小于0！";
        QTest::newRow("折扣 below 0") << "ZK" << "-1" << "第1行（0001）：折扣率不能小于0！";
        QTest::newRow("商品编码 unknown") << "SPBM" << "6910000000024" << "您输入的编码不存在！";
    }
    void refusedCellKeepsItsValue()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        ScriptedResponder responder;
        auto form = shownForm();
        QTest::keyClick(form.get(), Qt::Key_F1);
        enter(form->quickEntryBox(), QStringLiteral("6900001"));
        QCOMPARE(form->document().lines().count(), 1);
        const int row = 0;
        // The line's values and the texts of four cells before the edit, compared again after the
        // refusal.
        const QVariantMap line = form->document().lines().line(row);
        DataGrid *grid = form->grid();
        const auto shown = [&](const char *f) {
            return grid->gridModel()->index(row, grid->column(grid->columnIndex(QLatin1String(f))).sourceColumn).data().toString();
        };
        const QStringList before{shown("SPBM"), shown("SL"), shown("DJ"), shown("JE")};
        const QString total = form->amountDueBox()->text();
        responder.clear();
        const int column = grid->columnIndex(field);
        grid->setCurrentCell(row, column);
        grid->view()->edit(grid->gridModel()->index(row, grid->column(column).sourceColumn));
        QLineEdit *editor = nullptr;
        QTRY_VERIFY((editor = qobject_cast<QLineEdit *>(QApplication::focusWidget())));
        editor->setText(typed);
        QTest::keyClick(editor, Qt::Key_Return);
        // QTRY waits because the refusal arrives while the editor commits.
        QTRY_COMPARE(responder.texts(), QStringList{message});
        QCOMPARE(form->document().lines().count(), 1);
        QCOMPARE(form->document().lines().line(row), line);
        QCOMPARE((QStringList{shown("SPBM"), shown("SL"), shown("DJ"), shown("JE")}), before);
        QCOMPARE(form->amountDueBox()->text(), total);
        // Saving afterwards writes the untouched line: one row with quantity 1 and amount 10.
        form->action(QStringLiteral("保存[&S]"))->trigger();
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from XSD_MX")).toInt(), 1);
        QCOMPARE(db().scalar(QStringLiteral("select SL from XSD_MX where SPBM='0001'")).toDouble(), 1.0);
        QCOMPARE(db().scalar(QStringLiteral("select JE from XSD_MX where SPBM='0001'")).toDouble(), 10.0);
    }

    // A name fragment that several customers share opens the chooser with it; the pick's price
    // level applies. An unknown code empties both boxes.
    void customerLookup()
    {
        ScriptedResponder responder;
        auto form = shownForm();
        QTest::keyClick(form.get(), Qt::Key_F1);
        QLineEdit *code = form->customerCodeBox();
        code->setFocus();
        code->selectAll();
        // Sends "王" as typed text. All three seeded customers share it, so no single customer
        // matches.
        QTest::sendKeyEvent(QTest::KeyAction::Click, code, Qt::Key_unknown, QStringLiteral("王"), Qt::NoModifier);
        QString filter;
        // Scripted for when the chooser appears: it records the filter the chooser opened with and
        // picks row 1, here 王二 at price level 2.
        whenShown(xzkh, [&] {
            filter = xzkh->filterBox()->text();
            xzkh->view()->setCurrentIndex(xzkh->view()->model()->index(1, 0));
            xzkh->pickCurrent();
        });
        // Tab leaves the code box, which runs the lookup and opens the chooser.
        QTest::keyClick(code, Qt::Key_Tab);
        QTRY_COMPARE(form->customerNameBox()->text(), QStringLiteral("王二"));
        QCOMPARE(filter, QStringLiteral("王"));
        QCOMPARE(code->text(), QStringLiteral("0102"));
        QCOMPARE(form->priceLevelBox()->currentText(), QStringLiteral("2"));
        QVERIFY(!form->customerNameBox()->isEnabled());
        QCOMPARE(form->balanceBox()->text(), QStringLiteral("20.00"));
        QCOMPARE(form->debtBox()->text(), QStringLiteral("5.50"));
        enter(form->quickEntryBox(), QStringLiteral("6900001"));
        // At level 2 the scanned 0001 is priced at its SJ2 of 8.
        QCOMPARE(form->document().lines().value(0, QStringLiteral("DJ")).toDouble(), 8.0);

        // Reactivated because the chooser had taken activation.
        activate(form.get());
        code->setFocus();
        code->setText(QStringLiteral("nobody"));
        QTest::keyClick(code, Qt::Key_Tab);
        QTRY_COMPARE(responder.lastText(), QStringLiteral("您所输入的编码不存在！"));
        // An unknown code empties both boxes and keeps focus in the code box for another try.
        QVERIFY(code->text().isEmpty());
        QVERIFY(form->customerNameBox()->text().isEmpty());
        QVERIFY(code->hasFocus());

        // F2: the chooser, then the picked code exactly.
        whenShown(xzkh, [] {
            xzkh->filterBox()->setText(QStringLiteral("王三"));
            xzkh->pickCurrent();
        });
        // F2 opens the chooser; filtering by the full name leaves 王三 current, and picking it gives
        // code 0103 at price level 1.
        QTest::keyClick(form.get(), Qt::Key_F2);
        QCOMPARE(code->text(), QStringLiteral("0103"));
        QCOMPARE(form->priceLevelBox()->currentText(), QStringLiteral("1"));
    }

    // "添加新客户": the new member comes back into the customer boxes, looked up by its code.
    void addMember()
    {
        ScriptedResponder responder;
        auto form = shownForm();
        // The button stays off until a new sale is started.
        QVERIFY(!form->addCustomerButton()->isEnabled());
        QTest::keyClick(form.get(), Qt::Key_F1);
        QVERIFY(form->addCustomerButton()->isEnabled());
        // The member dialog's boxes and button are found by object name; OK saves the new member
        // to BM_KH.
        whenShown(TJKH, [] {
            TJKH->findChild<QLineEdit *>(QStringLiteral("BM"))->setText(QStringLiteral("0201"));
            TJKH->findChild<QLineEdit *>(QStringLiteral("MC"))->setText(QStringLiteral("新会员"));
            TJKH->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
        });
        form->addCustomerButton()->click();
        // The new code is looked up like a typed one, which fills the name and disables it as for
        // any member.
        QCOMPARE(form->customerCodeBox()->text(), QStringLiteral("0201"));
        QCOMPARE(form->customerNameBox()->text(), QStringLiteral("新会员"));
        QVERIFY(!form->customerNameBox()->isEnabled());
        QVERIFY(db().exists(QStringLiteral("select 1 from BM_KH where BM='0201'")));
    }

    // Several stock rows open the quick stock chooser; its pick is the line's batch. An empty
    // entry opens the stock chooser, and a line opened for it goes when nothing is picked.
    void choosers()
    {
        ScriptedResponder responder;
        auto form = shownForm();
        QTest::keyClick(form.get(), Qt::Key_F1);
        // SP0002 is the short code of goods 0002. It has two stock rows, so the quick stock
        // chooser opens instead of a line being added at once.
        enter(form->quickEntryBox(), QStringLiteral("SP0002"));
        QTRY_VERIFY(xspxxs->isVisible());
        QCOMPARE(xspxxs->view()->model()->rowCount(), 2);
        xspxxs->view()->setCurrentIndex(xspxxs->view()->model()->index(1, 0));
        xspxxs->pickCurrent();
        QCOMPARE(form->document().lines().count(), 1);
        // Row 1 is batch B2, whose cost of 2 becomes the line's JJ.
        QCOMPARE(form->document().lines().value(0, QStringLiteral("SCPH")).toString(), QStringLiteral("B2"));
        QCOMPARE(form->document().lines().value(0, QStringLiteral("JJ")).toDouble(), 2.0);

        bool shown = false;
        whenShown(XZSP_XS, [&] {
            shown = true;
            XZSP_XS->reject();
        });
        // An empty entry opens the goods chooser. Rejecting it leaves the count at 1, so a line
        // opened for the pick is removed again.
        enter(form->quickEntryBox(), QString());
        QVERIFY(shown);
        QCOMPARE(form->document().lines().count(), 1);

        // The "..." of the goods code cell opens it too; what the cell holds is not written.
        activate(form.get());
        DataGrid *grid = form->grid();
        const int code = grid->columnIndex(QStringLiteral("SPBM"));
        grid->setCurrentCell(0, code);
        grid->view()->edit(grid->gridModel()->index(0, grid->column(code).sourceColumn));
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->setText(QStringLiteral("typed"));
        shown = false;
        whenShown(XZSP_XS, [&] {
            shown = true;
            XZSP_XS->reject();
        });
        // The ellipsis button beside the editor opens the chooser. The typed text is dropped and
        // the cell keeps 0002.
        QTest::mouseClick(editor->parentWidget()->findChild<QToolButton *>(QStringLiteral("ellipsis")), Qt::LeftButton);
        QTRY_VERIFY(shown);
        QCOMPARE(form->document().lines().value(0, QStringLiteral("SPBM")).toString(), QStringLiteral("0002"));
        QVERIFY(responder.messages().isEmpty());
    }

    void rights_data()
    {
        QTest::addColumn<QString>("rights");
        QTest::addColumn<bool>("costs");
        QTest::addColumn<bool>("prices");
        QTest::addColumn<bool>("print");
        QTest::addColumn<bool>("number");
        // Each row pairs a QXQT value with what the user may then do: see the cost columns, edit
        // the price columns, print, and edit the number.
        QTest::newRow("none") << "QX-" << false << false << false << false;
        QTest::newRow("costs and prices") << "QX-1014" << true << true << false << false;
        QTest::newRow("reprint and number") << "QX-1617" << false << false << true << true;
    }
    void rights()
    {
        QFETCH(QString, rights);
        QFETCH(bool, costs);
        QFETCH(bool, prices);
        QFETCH(bool, print);
        QFETCH(bool, number);
        // A fresh user with those rights, logged in in place of 853.
        db().execute(QStringLiteral("insert into BM_YG (BM, MC, DLMC, QXQT) values ('101', '张三', 'zs', ?)"), {rights});
        m_home->loginAs(QStringLiteral("101"));
        // A saved layout that shows every column.
        QVector<GridLayoutRow> everyColumn;
        // 18 layout rows for XSD, all set to shown, so any column still hidden is hidden by rights
        // and not by the layout.
        for (int i = 0; i < 18; ++i)
            everyColumn.append({QStringLiteral("XSD"), i, QString::number(i), 60, QStringLiteral("T")});
        GridLayout::save(m_home->dm().db(), QStringLiteral("XSD"), everyColumn);
        auto form = shownForm();
        DataGrid *grid = form->grid();
        for (const char *field : {"JJ", "ML"})
            QCOMPARE(grid->isColumnVisible(grid->columnIndex(QLatin1String(field))), costs);
        // Nor does ticking them in "表栏" show them without the right.
        const auto buttons = form->findChildren<QPushButton *>();
        auto layoutButton = std::find_if(buttons.begin(), buttons.end(),
                                         [](QPushButton *b) { return b->text() == QStringLiteral("表栏"); });
        QVERIFY(layoutButton != buttons.end());
        bool ticked = false;
        // The layout dialog runs modally, so the zero timer finds it as the active modal widget.
        // It ticks every row as shown and leaves through the exit button; ticked proves the dialog
        // was reached.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<TGGBD *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            for (int r = 0; r < dialog->rows()->rowCount(); ++r)
                dialog->rows()->setData(dialog->rows()->index(r, GridLayoutModel::Shown), QStringLiteral("T"));
            ticked = true;
            dialog->exitButton()->click();
        });
        (*layoutButton)->click();
        QVERIFY(ticked);
        for (const char *field : {"JJ", "ML"}) {
            // The cost columns follow the right both on screen and in the column's fieldVisible,
            // whatever the dialog set.
            QCOMPARE(grid->isColumnVisible(grid->columnIndex(QLatin1String(field))), costs);
            QCOMPARE(grid->column(grid->columnIndex(QLatin1String(field))).fieldVisible, costs);
        }
        // Without the price right, these price and amount columns are read-only.
        for (const char *field : {"ZQDJ", "ZK", "DJ", "JE"})
            QCOMPARE(grid->column(grid->columnIndex(QLatin1String(field))).readOnly, !prices);
        QCOMPARE(form->action(QStringLiteral("打印[&P]"))->isEnabled(), print);
        QCOMPARE(form->numberBox()->isReadOnly(), !number);
    }

    void drawerAndPrintRefusals()
    {
        db().execute(QStringLiteral("insert into BM_YG (BM, MC, DLMC, QXQT) values ('101', '张三', 'zs', 'QX-16')"));
        m_home->loginAs(QStringLiteral("101"));
        Settings::setValue(Settings::ForbidPrintUnapproved, QStringLiteral("T"));
        ScriptedResponder responder;
        auto form = shownForm();
        // F6 is refused for this user with the administrator-only message.
        QTest::keyClick(form.get(), Qt::Key_F6);
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("本功能仅管理员可用！")});
        QTest::keyClick(form.get(), Qt::Key_F1);
        enter(form->quickEntryBox(), QStringLiteral("6900001"));
        // With printing of unapproved documents forbidden, print on the new sale is refused before
        // anything is saved, so XSD_ZB stays empty.
        form->action(QStringLiteral("打印[&P]"))->trigger();
        QCOMPARE(responder.lastText(), QStringLiteral("本单据未审核，不能打印！"));
        QVERIFY(!db().exists(QStringLiteral("select 1 from XSD_ZB")));
    }

    // "打印设置" opens the system settings itself, not through the menu; a user without the
    // menu item's right only reads them there.
    void printSettingsOpensTheSettings_data()
    {
        QTest::addColumn<QString>("menu1");
        QTest::addColumn<bool>("mayChange");
        // The rows differ only in QX1: without the settings menu item's right, the settings open
        // read-only.
        QTest::newRow("without the settings item") << "null" << false;
        QTest::newRow("with it") << "119," << true;
    }
    void printSettingsOpensTheSettings()
    {
        QFETCH(QString, menu1);
        QFETCH(bool, mayChange);
        db().execute(QStringLiteral("insert into BM_YG (BM, MC, DLMC, QX1, QX2, QXQT) values ('101', '张三', 'zs', ?, '', 'QX-')"),
                     {menu1});
        m_home->loginAs(QStringLiteral("101"));
        auto form = shownForm();
        const auto buttons = form->findChildren<QPushButton *>();
        auto it = std::find_if(buttons.begin(), buttons.end(),
                               [](QPushButton *b) { return b->text() == QStringLiteral("打印设置"); });
        QVERIFY(it != buttons.end());
        (*it)->click();
        TBMSZ *settings = nullptr;
        // The settings window is found among the visible top-level widgets by its title.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == QStringLiteral("系统设置"))
                settings = qobject_cast<TBMSZ *>(w);
        QVERIFY(settings);
        QCOMPARE(settings->mayChange(), mayChange);
        QCOMPARE(settings->drawerPortBox()->isEnabled(), mayChange);
        QCOMPARE(settings->testDrawerButton()->isEnabled(), mayChange);
        // Closed here so it does not stay open into the next test.
        settings->close();
    }

    // The points buttons come on with points and double or halve them; an approved sale locks
    // the customer, the goods entry, the points and checkout.
    void pointsAndApprovalLock()
    {
        ScriptedResponder responder;
        auto form = shownForm();
        QTest::keyClick(form.get(), Qt::Key_F1);
        // Taking member 0101 lets the sale earn points; the double button stays off while there
        // are none.
        form->takeNewMember(QStringLiteral("0101"));
        QVERIFY(!form->doublePointsButton()->isEnabled());
        enter(form->quickEntryBox(), QStringLiteral("6900001"));
        // One 0001 at 10.00 earns 10 points.
        QCOMPARE(form->pointsBox()->text(), QStringLiteral("10"));
        QVERIFY(form->doublePointsButton()->isEnabled());
        form->doublePointsButton()->click();
        QCOMPARE(form->pointsBox()->text(), QStringLiteral("20"));
        QCOMPARE(form->document().header(QStringLiteral("JF")).toDouble(), 20.0);
        form->halvePointsButton()->click();
        form->halvePointsButton()->click();
        // Halving 20 twice gives 10, then 5.
        QCOMPARE(form->pointsBox()->text(), QStringLiteral("5"));

        // Approving through the document rather than the button still updates the form's widgets.
        QVERIFY(form->document().setApproved(true));
        for (QWidget *w : std::initializer_list<QWidget *>{form->customerCodeBox(), form->customerButton(),
                                                           form->customerNameBox(), form->quickEntryBox(),
                                                           form->checkoutButton(), form->pointsBox(),
                                                           form->doublePointsButton(), form->addCustomerButton()})
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        QVERIFY(form->cancelApprovalButton()->isEnabled());
        // F5 on the already approved sale gives the approval message again.
        QTest::keyClick(form.get(), Qt::Key_F5);
        QCOMPARE(responder.lastText(), QStringLiteral("审核通过成功！"));
    }

    // After an approval and after a cancellation alike: the receipt by [xsd] skdy (also for a
    // user whose print button is disabled), the drawer by tcqx and a new document by zdkd. A
    // receipt printer that cannot be written is reported and skips nothing.
    void afterApprovalSteps_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("on"); // skdy, tcqx and zdkd
        QTest::addColumn<bool>("printerReady");
        QTest::addColumn<bool>("printed");
        QTest::addColumn<bool>("drawerOpened");
        QTest::addColumn<bool>("newDocument");
        // In the printer-off row the port's file is never made, so the receipt fails while the
        // drawer and new sale still happen. In the last row all three settings are "F" and nothing
        // follows the approval.
        QTest::newRow("approval: receipt, drawer, new sale") << false << "T" << true << true << true << true;
        QTest::newRow("cancellation: the same") << true << "T" << true << true << true << true;
        QTest::newRow("printer off: drawer and new sale still") << false << "T" << false << false << true << true;
        QTest::newRow("nothing set") << false << "F" << true << false << false << false;
    }
    void afterApprovalSteps()
    {
        QFETCH(bool, cancel);
        QFETCH(QString, on);
        QFETCH(bool, printerReady);
        QFETCH(bool, printed);
        QFETCH(bool, drawerOpened);
        QFETCH(bool, newDocument);
        // May cancel approvals (12) but not print (16).
        db().execute(QStringLiteral("insert into BM_YG (BM, MC, DLMC, QXQT) values ('101', '张三', 'zs', 'QX-12')"));
        m_home->loginAs(QStringLiteral("101"));
        QFile piv(m_home->file(QStringLiteral("PrintFormat/xpjlt.piv")));
        // The raw receipt template is written where the form reads it, and RawReceipt "T" turns
        // raw receipts on.
        QVERIFY(piv.open(QIODevice::WriteOnly) && piv.write(ReceiptTemplateText) > 0);
        piv.close();
        Settings::setValue(Settings::RawReceipt, QStringLiteral("T"));
        // LPT1 is the receipt port and LPT2 the drawer port named by DrawerPort, with its command
        // set by DrawerCommand.
        const QString printer = m_home->file(printerReady ? QStringLiteral("lp0") : QStringLiteral("off/lp0"));
        pointPort(QStringLiteral("LPT1"), printer, printerReady);
        const QString drawer = m_home->file(QStringLiteral("lp1"));
        pointPort(QStringLiteral("LPT2"), drawer, true);
        Settings::setValue(Settings::DrawerPort, QStringLiteral("LPT2"));
        Settings::setValue(Settings::DrawerCommand, QStringLiteral("01"));

        ScriptedResponder responder;
        auto form = shownForm();
        QVERIFY(!form->action(QStringLiteral("打印[&P]"))->isEnabled());
        QTest::keyClick(form.get(), Qt::Key_F1);
        const QString number = form->numberBox()->text();
        enter(form->quickEntryBox(), QStringLiteral("6900001"));
        enter(form->quickEntryBox(), QStringLiteral("3"));
        // For the cancellation rows the sale is approved first while the three after-steps are
        // still unset, so only the cancellation triggers them.
        if (cancel)
            QVERIFY(form->approve()); // nothing set yet
        for (const auto &key : {Settings::PrintAfterPayment, Settings::OpenDrawerAfterSale,
                                Settings::NewDocumentAfterApproval})
            Settings::setValue(key, on);
        // Messages from that first approval are dropped, so the first message left belongs to the
        // step under test.
        responder.clear();
        // The hidden button, as the payment dialog clicks it.
        (cancel ? form->cancelApprovalButton() : form->approveButton())->click();

        const QString done = cancel ? QStringLiteral("取消审核成功！") : QStringLiteral("审核通过成功！");
        QCOMPARE(db().scalar(QStringLiteral("select SH from XSD_ZB where ID=?"), {number}).toString(),
                 cancel ? QStringLiteral("F") : QStringLiteral("T"));
        QCOMPARE(responder.messages().value(0).text, done);
        // There are three outcomes. When printed, the port holds exactly the receipt for 3 of
        // 0001. With the printer off, the second message names the port that could not be written.
        // With nothing set, only the approval message appears and the port stays empty.
        if (printed) {
            QCOMPARE(responder.texts(), (QStringList{done, QStringLiteral("打印成功")}));
            QCOMPARE(fileBytes(printer), receiptOfThree(number));
        } else if (on == QLatin1String("T")) {
            QCOMPARE(responder.texts().size(), 2);
            QVERIFY2(responder.texts().at(1).contains(printer), qPrintable(responder.texts().at(1)));
        } else {
            QCOMPARE(responder.texts(), QStringList{done});
            QCOMPARE(fileBytes(printer), QByteArray());
        }
        // The drawer port receives its bytes only when the drawer step ran; otherwise its file
        // stays empty.
        QCOMPARE(fileBytes(drawer), drawerOpened ? QByteArray("\x1B\x70\x07", 3) : QByteArray());
        // A new document shows as a changed number that counts as new.
        QCOMPARE(form->numberBox()->text() != number, newDocument);
        if (newDocument)
            QVERIFY(form->document().isNewNumber());
    }

    // [xsd] gdxp: the print button prints the raw receipt, its title with the current line; a
    // receipt port that cannot be written is an error, never "打印成功".
    void rawReceiptFromThePrintButton_data()
    {
        QTest::addColumn<bool>("printerReady");
        QTest::newRow("printed") << true;
        QTest::newRow("port cannot be written") << false;
    }
    void rawReceiptFromThePrintButton()
    {
        QFETCH(bool, printerReady);
        QFile piv(m_home->file(QStringLiteral("PrintFormat/xpjlt.piv")));
        // A title-only template printing the number and a goods code.
        QVERIFY(piv.open(QIODevice::WriteOnly) && piv.write("[Title]\nCount=1\nT0=[id] [spbm]\n") > 0);
        piv.close();
        Settings::setValue(Settings::RawReceipt, QStringLiteral("T"));
        const QString printer = m_home->file(printerReady ? QStringLiteral("lp0") : QStringLiteral("off/lp0"));
        pointPort(QStringLiteral("LPT1"), printer, printerReady);

        ScriptedResponder responder;
        auto form = shownForm();
        QTest::keyClick(form.get(), Qt::Key_F1);
        const QString number = form->numberBox()->text();
        enter(form->quickEntryBox(), QStringLiteral("6900001"));
        // The second entry opens the stock chooser for 0002, and its current row is picked as it
        // stands.
        enter(form->quickEntryBox(), QStringLiteral("SP0002"));
        QTRY_VERIFY(xspxxs->isVisible());
        xspxxs->pickCurrent();
        QCOMPARE(form->document().lines().count(), 2);
        form->setCurrentLine(1);
        form->action(QStringLiteral("打印[&P]"))->trigger();
        // The sale is saved before the print, whether or not the port works.
        QVERIFY(db().exists(QStringLiteral("select 1 from XSD_ZB where ID=?"), {number}));
        if (printerReady) {
            QCOMPARE(responder.texts(), QStringList{QStringLiteral("打印成功")});
            // The receipt carries 0001, and the current line is 0 afterwards.
            QCOMPARE(fileBytes(printer), QByteArray("\x1c\x26") + number.toLatin1() + " 0001\r\n\x1c\x2e");
            QCOMPARE(form->currentLine(), 0);
        } else {
            QCOMPARE(responder.texts().size(), 1);
            QVERIFY2(responder.lastText().contains(printer), qPrintable(responder.lastText()));
            // A port that fails gives one critical message naming the path and no success message.
            QCOMPARE(responder.messages().constLast().icon, Messages::Icon::Critical);
        }
    }

    // Checkout opens the payment dialog (made when missing, owned by the window) for "THT" with
    // the amount due. Its checks use the window's balance box; its OK writes the payment and
    // approves through the hidden approve button.
    void checkoutPays()
    {
        ScriptedResponder responder;
        auto form = shownForm();
        // No payment dialog exists before the first checkout.
        QVERIFY(!XSDJZ);
        QTest::keyClick(form.get(), Qt::Key_F1);
        const QString number = form->numberBox()->text();
        form->takeNewMember(QStringLiteral("0101"));
        enter(form->quickEntryBox(), QStringLiteral("6900001"));
        enter(form->quickEntryBox(), QStringLiteral("3"));
        // "/" with lines saves the sale. With XSDJZ missing, it creates the dialog with the form
        // as parent and shows it for caller "THT" with 30.00 due, all in cash by default.
        QTest::keyClick(form->quickEntryBox(), '/');
        QVERIFY(XSDJZ);
        QCOMPARE(XSDJZ->parent(), form.get());
        QVERIFY(XSDJZ->isVisible());
        activate(XSDJZ);
        QCOMPARE(PaymentCaller, QStringLiteral("THT"));
        QCOMPARE(XSDJZ->dueLabel()->text(), QStringLiteral("30.00"));
        QCOMPARE(XSDJZ->amountBox(SalePayment::Cash)->text(), QStringLiteral("30.00"));

        // Combined payment of 5 in cash and 25 in stored value covers the 30, but it needs more
        // than the customer's 20 of stored value, so F5 is refused.
        XSDJZ->choiceButton(SalePayment::Choice::Combined)->click();
        XSDJZ->amountBox(SalePayment::Cash)->setText(QStringLiteral("5"));
        XSDJZ->amountBox(SalePayment::StoredValue)->setText(QStringLiteral("25"));
        QTest::keyClick(XSDJZ->amountBox(SalePayment::Cash), Qt::Key_F5);
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("当前客户充值金额余额不足已支付！")}); // 20.00 shown
        responder.clear();

        // 15 in cash and 20 in stored value make 35 against 30, so 5.00 of change shows; F5 then
        // writes the payment and approves.
        XSDJZ->amountBox(SalePayment::Cash)->setText(QStringLiteral("15"));
        XSDJZ->amountBox(SalePayment::StoredValue)->setText(QStringLiteral("20"));
        QCOMPARE(XSDJZ->changeBox()->text(), QStringLiteral("5.00"));
        QTest::keyClick(XSDJZ->amountBox(SalePayment::Cash), Qt::Key_F5);
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("审核通过成功！")});
        QVERIFY(!XSDJZ->isVisible());
        const QSqlRecord row =
            db().rows(QStringLiteral("select SH, SS, SS_CZ, SS_SK, SS_DJQ, ZL, QK from XSD_ZB where ID=?"), {number})
                .value(0);
        QCOMPARE(row.value(0).toString(), QStringLiteral("T"));
        QList<double> paid;
        for (int i = 1; i < row.count(); ++i)
            paid << row.value(i).toDouble();
        // In order SS, SS_CZ, SS_SK, SS_DJQ, ZL and QK: 15 in cash, 20 in stored value, none by
        // the other two, 5 in change and nothing owing.
        QCOMPARE(paid, QList<double>({15, 20, 0, 0, 5, 0}));
        QVERIFY(form->document().isApproved());
        // Checkout turns off once the sale is approved.
        QVERIFY(!form->checkoutButton()->isEnabled());
    }

    void staleCheckout_data()
    {
        QTest::addColumn<bool>("closeWindow");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("a new document started") << false << SalePayment::CallerChangedText;
        QTest::newRow("window closed") << true << SalePayment::CallerClosedText;
    }
    // The dialog waits without blocking the window: OK after the window moved on or closed
    // writes nothing.
    void staleCheckout()
    {
        QFETCH(bool, closeWindow);
        QFETCH(QString, refusal);
        ScriptedResponder responder;
        // Made beforehand under m_owner, so the dialog outlives the form.
        TXSDJZ::create(dm(), m_owner.get()); // as the start-up makes it
        auto form = shownForm();
        QTest::keyClick(form.get(), Qt::Key_F1);
        const QString number = form->numberBox()->text();
        enter(form->quickEntryBox(), QStringLiteral("6900001"));
        // Checkout saves the sale and shows the dialog for this form and number.
        form->checkoutButton()->click();
        QVERIFY(XSDJZ->isVisible());
        if (closeWindow) {
            // Destroying the form stands for closing its window.
            form.reset();
        } else {
            activate(form.get());
            // F1 moves the form on to a new number.
            QTest::keyClick(form.get(), Qt::Key_F1);
            QVERIFY(form->numberBox()->text() != number);
        }
        // OK is refused with the dialog's own text for each case, and the dialog stays open.
        XSDJZ->okButton()->click();
        QCOMPARE(responder.texts(), QStringList{refusal});
        QVERIFY(XSDJZ->isVisible());
        // The sale saved by checkout stays unapproved, with no cash amount written.
        const QSqlRecord row = db().rows(QStringLiteral("select SH, SS from XSD_ZB where ID=?"), {number}).value(0);
        QCOMPARE(row.value(0).toString(), QStringLiteral("F"));
        QVERIFY(row.value(1).isNull());
    }
};

QTEST_MAIN(TestTxsd)
#include "tst_txsd.moc"
