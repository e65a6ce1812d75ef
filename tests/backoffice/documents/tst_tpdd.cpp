/*
 * Drives the 盘点单 form Tpdd against a fresh test database. It checks how count lines are generated
 * from KC_KCDTB batches, how the differences between counted and stocked amounts are totalled, and
 * how approval writes stock and cancellation restores it. Each slot gets a TestHome from init with
 * a fixed clock, a logged-in user, two goods and three batches; cleanup drops the home and clears
 * the clock. Messages the form raises go to a ScriptedResponder, whose texts() the slots compare.
 * The helpers type into boxes and grid cells as a user would and read a batch's stock back as one
 * string.
 */
#include "backoffice/documents/tpdd.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/ui/datagrid.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// Exact texts that approval and cancellation report through the responder; the comparisons need
// them character for character.
const QString Approved = QStringLiteral("审核通过成功！");
const QString Cancelled = QStringLiteral("取消审核成功！");

// Replaces the box's whole text with `text`, sent as a single key event carrying the string, then
// presses Return so the box acts on it.
void enter(QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    QTest::sendKeyEvent(QTest::KeyAction::Click, box, Qt::Key_unknown, text, Qt::NoModifier);
    QTest::keyClick(box, Qt::Key_Return);
}

// Shows and activates the widget and reports whether it became active; slots QVERIFY this because
// focus and key handling depend on it.
bool showActive(QWidget &w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    return QTest::qWaitForWindowActive(&w);
}

// Types `value` into the grid cell of `field` on `row` as the user does: through the grid's model.
bool typeCell(DataGrid *grid, int row, const QString &field, const QVariant &value)
{
    // The grid's own column list maps the field to the model column it shows, which can differ
    // from its position in the grid.
    const int section = grid->column(grid->columnIndex(field)).sourceColumn;
    QAbstractItemModel *m = grid->view()->model();
    // Returns setData's result, so a refused edit fails the caller's QVERIFY.
    return m->setData(m->index(row, section), value, Qt::EditRole);
}

// Reads the first KC_KCDTB row for goods and batch as quantity/value/cost, or "none". QString::arg
// on a double uses its shortest form, so 8, 40 and 5 give "8/40/5".
QString stock(const Database &db, const QString &goods, const QString &batch)
{
    const auto r = db.rows(QStringLiteral("select KCSL, KCJE, CBJJ from KC_KCDTB where SPBM=? and SCPH=?"), {goods, batch});
    if (r.isEmpty())
        return QStringLiteral("none");
    return QStringLiteral("%1/%2/%3")
        .arg(r.first().value(0).toDouble())
        .arg(r.first().value(1).toDouble())
        .arg(r.first().value(2).toDouble());
}

} // namespace

class TestStocktakeForm : public QObject
{
    Q_OBJECT
private:
    // Rebuilt for each slot, so no slot sees another slot's rows.
    std::unique_ptr<TestHome> m_home;
    Database &db() { return m_home->dm().db(); }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        // Later expectations rest on this fixed clock and login.
        Clock::set(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
        m_home->loginAs(QStringLiteral("853"));
        db().execute(QStringLiteral("insert into BM_SP (BM, MC, TXM, DW, SCCJ, JP) values "
                                    "('0001', '牛奶', '6901234560892', '盒', '光明', 'NN'), ('0002', '面包', '', '个', '', 'MB')"));
        // Batch A of 0001 holds 10 at cost 5, batch B of 0002 holds nothing, and batch C of 0002
        // holds 4 at cost 3.
        db().execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, YXQZ, KCSL, KCJE, CBJJ) values "
                                    "('0001', 'A', '2025-06-30 00:00:00', 10, 50, 5), "
                                    "('0002', 'B', '2025-01-31 00:00:00', 0, 0, 3), "
                                    "('0002', 'C', '2025-03-31 00:00:00', 4, 12, 3)"));
    }
    void cleanup()
    {
        m_home.reset();
        Clock::set({});
    }

    void countAndApprove()
    {
        ScriptedResponder responder;
        Tpdd form(m_home->dm());
        QVERIFY(showActive(form));
        QCOMPARE(form.windowTitle(), QStringLiteral("盘点单"));
        QCOMPARE(form.quickEntryLabel()->text(), QStringLiteral("快捷选择："));
        // With no document open yet, generation is off until 新增.
        QVERIFY(!form.generateButton()->isEnabled());
        QVERIFY(!form.zeroStockBox()->isChecked());

        form.action(QStringLiteral("新增[&A]"))->trigger();
        QVERIFY(form.generateButton()->isEnabled());
        form.action(QStringLiteral("保存[&S]"))->trigger();
        // Saving a document with no lines is refused with this message.
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("请先选择您要盘点的商品！")});
        // With the zero-stock box unchecked, batch B is left out, so two lines: A and C.
        QTest::mouseClick(form.generateButton(), Qt::LeftButton);
        QCOMPARE(form.record().lines().count(), 2);
        // Counting 8 against 10 at cost 5 gives −2 and −10; counting 5 against 4 at cost 3 gives
        // +1 and +3.
        QVERIFY(typeCell(form.grid(), 0, QStringLiteral("XSL"), 8));
        QVERIFY(typeCell(form.grid(), 1, QStringLiteral("XSL"), 5));
        // The header totals are −2+1 = −1 in quantity and −10+3 = −7 in value.
        QCOMPARE(form.record().header(QStringLiteral("ZSL")).toDouble(), -1.0);
        QCOMPARE(form.record().header(QStringLiteral("ZJE")).toDouble(), -7.0);

        responder.clear();
        QTest::mouseClick(form.approveButton(), Qt::LeftButton);
        QCOMPARE(responder.texts(), QStringList{Approved});
        // Approval makes stock the counted quantity, with value = quantity × cost: 8×5 = 40 and
        // 5×3 = 15.
        QCOMPARE(stock(db(), QStringLiteral("0001"), QStringLiteral("A")), QStringLiteral("8/40/5"));
        QCOMPARE(stock(db(), QStringLiteral("0002"), QStringLiteral("C")), QStringLiteral("5/15/3"));
        QVERIFY(!form.generateButton()->isEnabled());
        QVERIFY(!form.quickEntryBox()->isEnabled());
        QVERIFY(!form.approveButton()->isEnabled());
        QVERIFY(form.cancelApprovalButton()->isEnabled());

        responder.clear();
        QTest::mouseClick(form.cancelApprovalButton(), Qt::LeftButton);
        QCOMPARE(responder.texts(), QStringList{Cancelled});
        // Cancelling the approval puts both batches back to their init values.
        QCOMPARE(stock(db(), QStringLiteral("0001"), QStringLiteral("A")), QStringLiteral("10/50/5"));
        QCOMPARE(stock(db(), QStringLiteral("0002"), QStringLiteral("C")), QStringLiteral("4/12/3"));
        QVERIFY(form.generateButton()->isEnabled());

        // With the zero rows: the empty batch B too.
        form.zeroStockBox()->setChecked(true);
        QTest::mouseClick(form.generateButton(), Qt::LeftButton);
        // The two counted lines stay and all three batches follow, B included, so there are five
        // lines with B at index 3.
        QCOMPARE(form.record().lines().count(), 5);
        QCOMPARE(form.record().lines().value(3, QStringLiteral("SCPH")).toString(), QStringLiteral("B"));
    }

    // The entry box searches; a number typed there is never the current line's quantity.
    void entryBoxOnlySearches()
    {
        ScriptedResponder responder;
        Tpdd form(m_home->dm());
        QVERIFY(showActive(form));
        db().execute(QStringLiteral("insert into BM_SP (BM, MC, JP) values ('0003', '米酒', 'MJ')"));
        db().execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, KCSL, KCJE, CBJJ) values ('0003', 'D', 1, 7, 7)"));
        form.action(QStringLiteral("新增[&A]"))->trigger();
        // MJ matches the goods inserted above by its JP; its one batch D becomes a line whose
        // counted quantity starts at its stock of 1.
        enter(form.quickEntryBox(), QStringLiteral("MJ"));
        QCOMPARE(form.record().lines().count(), 1);
        QCOMPARE(form.record().lines().value(0, QStringLiteral("XSL")).toDouble(), 1.0);
        QVERIFY(form.quickEntryBox()->text().isEmpty());
        enter(form.quickEntryBox(), QStringLiteral("7"));
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("您输入的商品不存在！")});
        QCOMPARE(form.record().lines().count(), 1);
        QCOMPARE(form.record().lines().value(0, QStringLiteral("SL")).toDouble(), 1.0);
        // The new line for 0001 becomes current, and A is its only batch.
        enter(form.quickEntryBox(), QStringLiteral("NN"));
        QCOMPARE(form.record().lines().value(form.currentLine(), QStringLiteral("SCPH")).toString(), QStringLiteral("A"));
        // A screenshot is saved only when TALVORO_SHOTS names a directory.
        if (!qEnvironmentVariableIsEmpty("TALVORO_SHOTS"))
            form.grab().save(QDir(qEnvironmentVariable("TALVORO_SHOTS")).filePath(QStringLiteral("tpdd.png")));
    }
};

QTEST_MAIN(TestStocktakeForm)
#include "tst_tpdd.moc"
