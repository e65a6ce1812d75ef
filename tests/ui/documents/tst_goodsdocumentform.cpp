/*
 * Tests GoodsDocumentForm through two record subclasses and two form subclasses defined here.
 * LinesDocument gives each goods line a quantity of 1 and the goods' LSJ as JE, and
 * StockLinesDocument removes a line whose SPBM has no KC_KCDTB row. LinesForm holds only three
 * columns and the "新增[&A]" and "保存[&S]" actions. PiecesForm also calls the use* methods for the
 * navigator, keys, handler box, price format and saved layout, so tests run on both forms show
 * which behaviour a window must ask for. init() builds a TestHome, pins the clock, logs in and
 * seeds two goods. Tests read shown messages from a ScriptedResponder and queue their answers in
 * it.
 */
#include "core/clock.h"
#include "core/gridcolumn.h"
#include "core/gridlayout.h"
#include "core/messages.h"
#include "core/ui/datagrid.h"
#include "core/ui/tggbd.h"
#include "rules/documents/documentrecord.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "ui/documents/goodsdocumentform.h"
#include "ui/documents/gridnavigator.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// An "XSD" record whose lines, on taking goods, get a quantity of 1 and JE equal to the goods'
// LSJ, so footer sums and header totals have values to check.
class LinesDocument : public DocumentRecord
{
public:
    explicit LinesDocument(TDM_CS &dm)
        : DocumentRecord(dm, *DocumentKinds::find(QStringLiteral("XSD")))
    {
    }

protected:
    // The base fills the line first and these two fields are then overridden: scanning 牛奶 gives SL
    // 1 and JE 3.5 from its LSJ.
    void startLineFromGoods(int row, const QSqlRecord &goods) override
    {
        DocumentRecord::startLineFromGoods(row, goods);
        lines().setValueQuietly(row, QStringLiteral("SL"), 1.0);
        lines().setValue(row, QStringLiteral("JE"), goods.value(QStringLiteral("LSJ")));
    }
};

// A line takes its goods from stock; goods without a stock row are refused and their line removed.
class StockLinesDocument : public DocumentRecord
{
public:
    explicit StockLinesDocument(TDM_CS &dm)
        : DocumentRecord(dm, *DocumentKinds::find(QStringLiteral("XSD")))
    {
    }

protected:
    // Only an SPBM change is checked against KC_KCDTB. A missing code shows a message, removes the
    // line and returns before the base handler, so the refused code goes no further. Other fields
    // and stocked codes pass to the base unchanged.
    void lineFieldChanged(int row, const QString &field) override
    {
        if (field == QLatin1String("SPBM")
            && !dm().db().exists(QStringLiteral("select 1 from KC_KCDTB where SPBM=?"), {lines().value(row, field)})) {
            Messages::information(QStringLiteral("您输入的编码不存！"));
            lines().removeLine(row);
            return;
        }
        DocumentRecord::lineFieldChanged(row, field);
    }
};

// The plain window: SL and JE are summed in the footer, and tests reach the two actions by their
// text through action().
class LinesForm : public GoodsDocumentForm
{
public:
    explicit LinesForm(TDM_CS &dm)
        : LinesForm(new LinesDocument(dm))
    {
    }
    // Takes any DocumentRecord, so a test can pass a StockLinesDocument in place of the default
    // LinesDocument.
    explicit LinesForm(DocumentRecord *record)
        : GoodsDocumentForm(record,
                            {GridColumn::text(QStringLiteral("SPBM"), QStringLiteral("商品编码")),
                             GridColumn::text(QStringLiteral("SL"), QStringLiteral("数量")).sum(),
                             GridColumn::text(QStringLiteral("JE"), QStringLiteral("金额")).sum()})
    {
        addToolButton(QStringLiteral("新增[&A]"), &DocumentForm::newDocument);
        addToolButton(QStringLiteral("保存[&S]"), &DocumentForm::saveDocument);
    }
};

// A goods window that takes every shared piece, as the sales form will.
class PiecesForm : public GoodsDocumentForm
{
public:
    // movesStayWhenApproved selects NavigatorLock::InsertAndDelete rather than Whole, so approval
    // locks only the insert and delete buttons and still allows moving between lines.
    explicit PiecesForm(TDM_CS &dm, bool movesStayWhenApproved = false)
        : GoodsDocumentForm(new LinesDocument(dm),
                            {GridColumn::text(QStringLiteral("SPBM"), QStringLiteral("商品编码")).footerLabel(QStringLiteral("合 计：")),
                             GridColumn::text(QStringLiteral("SPMC"), QStringLiteral("商品名称"), 120),
                             GridColumn::text(QStringLiteral("DJ"), QStringLiteral("单价")),
                             GridColumn::text(QStringLiteral("SL"), QStringLiteral("数量")).sum(),
                             GridColumn::text(QStringLiteral("JE"), QStringLiteral("金额")).sum()})
        , partner(new QPushButton(QStringLiteral("..."), this))
    {
        addToolButton(QStringLiteral("新增[&A]"), &DocumentForm::newDocument);
        addToolButton(QStringLiteral("保存[&S]"), &DocumentForm::saveDocument);
        // With autoDefault off, the button never becomes the default one that Return would press.
        partner->setAutoDefault(false);
        connect(partner, &QPushButton::clicked, this, [this] { ++partnerClicks; });
        // Header row 0: the chooser button goes in column 2, then the label and the handler box in
        // columns 3 and 4.
        headerLayout()->addWidget(partner, 0, 2);
        headerLayout()->addWidget(new QLabel(QStringLiteral("经办人："), this), 0, 3);
        headerLayout()->addWidget(useHandlerBox(), 0, 4);
        // Locked on approval; formKeys expects F2 no longer to click it once the document is
        // approved.
        addApprovalLocked(partner);

        useGridNavigator(movesStayWhenApproved ? NavigatorLock::InsertAndDelete : NavigatorLock::Whole);
        useNewKey();
        // Binds F2 to clicking this button, which partnerClicks counts.
        usePartnerChooserKey(partner);
        useQuickEntryKeys();
        useGridKey();
        // A key of the window's own beside the shared ones; formKeys checks that F6 reaches it
        // from the entry box.
        addFormKey({QKeySequence(Qt::Key_F6)}, [this] { ++f6Presses; });
        useEntryFocusAfterNew();
        // Only DJ takes the price format; JE keeps its plain text.
        usePriceFormat({QStringLiteral("DJ")});
        useGridLayout(QStringLiteral("XSD"));
    }
    // The header button the partner key clicks. Its clicks, like the F6 presses, are only counted,
    // so tests can see which key fired.
    QPushButton *partner;
    int partnerClicks = 0;
    int f6Presses = 0;
};

} // namespace

class TestGoodsDocumentForm : public QObject
{
    Q_OBJECT
private:
    // Rebuilt in init() and dropped in cleanup(), so each test function has its own TestHome and
    // login.
    std::unique_ptr<TestHome> m_home;

    // Sets the whole text at once and sends only Return, so the box sees one finished entry, as
    // from a scan, rather than single keystrokes.
    static void typeInto(QLineEdit *box, const QString &text)
    {
        box->setFocus();
        box->setText(text);
        QTest::keyClick(box, Qt::Key_Return);
    }
    // The SPBM of each line in line order, used to compare line orders.
    static QStringList codes(const GoodsDocumentForm &form)
    {
        QStringList out;
        for (int i = 0; i < form.record().lines().count(); ++i)
            out << form.record().lines().value(i, QStringLiteral("SPBM")).toString();
        return out;
    }
    // A new document with a customer and the lines 面包 (0002) and 牛奶 (0001), in that order.
    static void fillDocument(GoodsDocumentForm &form)
    {
        form.action(QStringLiteral("新增[&A]"))->trigger();
        form.record().setHeader(QStringLiteral("KHBM"), QStringLiteral("999"));
        form.record().setHeader(QStringLiteral("KHMC"), QStringLiteral("零售客户"));
        // NN (0001) is entered first, yet the expected order puts the later entry, 0002, first.
        typeInto(form.quickEntryBox(), QStringLiteral("NN"));
        typeInto(form.quickEntryBox(), QStringLiteral("MB"));
        QCOMPARE(codes(form), (QStringList{QStringLiteral("0002"), QStringLiteral("0001")}));
    }
    // Focus checks and window key shortcuts need an active window; returns whether QTest saw it
    // become active in time.
    static bool showActive(QWidget &form)
    {
        form.show();
        QApplication::setActiveWindow(&form);
        return QTest::qWaitForWindowActive(&form);
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        // The clock is pinned so drawn numbers are fixed: expected ones such as 2024030585300001
        // begin with this date's 20240305 followed by the login 853.
        Clock::set(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
        m_home->loginAs(QStringLiteral("853"));
        const Database &db = m_home->dm().db();
        // Two goods that tests refer to by barcode, by JP code (NN, MB) or by price: 0001 at 3.5
        // and 0002 at 6.
        db.execute(QStringLiteral("insert into BM_SP (BM, MC, TXM, JP, LSJ) values ('0001', '牛奶', '6901234567892', 'NN', 3.5)"));
        db.execute(QStringLiteral("insert into BM_SP (BM, MC, TXM, JP, LSJ) values ('0002', '面包', '6901234567908', 'MB', 6)"));
    }
    void cleanup() { m_home.reset(); }

    void entryBoxAddsLinesAndSetsQuantities()
    {
        ScriptedResponder responder;
        LinesForm form(m_home->dm());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.action(QStringLiteral("新增[&A]"))->trigger();
        // Scanning 0001's barcode adds a line, empties the box and keeps the focus there for the
        // next scan.
        typeInto(form.quickEntryBox(), QStringLiteral("6901234567892"));
        QCOMPARE(form.record().lines().count(), 1);
        QCOMPARE(form.quickEntryBox()->text(), QString());
        QVERIFY(form.quickEntryBox()->hasFocus());
        typeInto(form.quickEntryBox(), QStringLiteral("3"));
        QCOMPARE(form.record().lines().value(0, QStringLiteral("SL")).toDouble(), 3.0);
        // Lower-case "mb" still finds 0002 by its JP code MB.
        typeInto(form.quickEntryBox(), QStringLiteral("mb"));
        QCOMPARE(form.record().lines().count(), 2);
        // Column 1 is SL: 3 on 牛奶 plus 1 on the new 面包 line gives 4.
        QCOMPARE(form.grid()->footerSum(1), 4.0);
        QVERIFY(responder.messages().isEmpty());
        // Nothing typed is kept for undo: a till scanning all day would grow by every scan.
        QVERIFY(!form.quickEntryBox()->isUndoAvailable());
        // An unknown code still empties the box; the message list was checked before this entry.
        typeInto(form.quickEntryBox(), QStringLiteral("no such goods"));
        QCOMPARE(form.quickEntryBox()->text(), QString());
        QVERIFY(!form.quickEntryBox()->isUndoAvailable());
    }

    void newDocumentWithLinesAsksBeforeClosing()
    {
        ScriptedResponder responder;
        auto *form = new LinesForm(m_home->dm());
        form->show();
        form->action(QStringLiteral("新增[&A]"))->trigger();
        typeInto(form->quickEntryBox(), QStringLiteral("NN"));
        // The queued No answers the close prompt, so close() returns false; the prompt carries the
        // Information icon with No preselected.
        responder.enqueue(Messages::Answer::No);
        QVERIFY(!form->close());
        QCOMPARE(responder.lastText(), QStringLiteral("当前还没有保存，是否关闭当前窗口？"));
        QCOMPARE(responder.messages().last().icon, Messages::Icon::Information);
        QCOMPARE(responder.messages().last().preselected, Messages::Answer::No);
        responder.enqueue(Messages::Answer::Yes);
        QVERIFY(form->close());
    }

    // Another till saved the number this window drew: its save takes the next one, and the
    // number box shows it without a reload (the lines stay as they were).
    void numberBoxFollowsANumberDrawnAgain()
    {
        ScriptedResponder responder;
        LinesForm form(m_home->dm());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        fillDocument(form);
        // The first number drawn for this clock and login.
        QCOMPARE(form.numberBox()->text(), QStringLiteral("2024030585300001"));
        // A header row under that number is written straight into XSD_ZB, as another till's save
        // would.
        m_home->dm().db().execute(QStringLiteral("insert into XSD_ZB (ID, SH) values ('2024030585300001', 'F')"));
        form.action(QStringLiteral("保存[&S]"))->trigger();
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("保存成功！")});
        // The save moves to serial 00002. The only message is the save's, the lines keep their
        // order, and the record is no longer modified.
        QCOMPARE(form.numberBox()->text(), QStringLiteral("2024030585300002"));
        QCOMPARE(form.record().number(), QStringLiteral("2024030585300002"));
        QCOMPARE(codes(form), (QStringList{QStringLiteral("0002"), QStringLiteral("0001")}));
        QVERIFY(!form.record().isModified());
    }

    void ctrlUpAndDownStepTheNumber()
    {
        LinesForm form(m_home->dm());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.numberBox()->setText(QStringLiteral("2024030585300005"));
        form.quickEntryBox()->setFocus();
        // Ctrl+Up works from the entry box as well as the number box: 00005 becomes 00006, then
        // two Ctrl+Down from the number box give 00004, and the record's number follows.
        QTest::keyClick(form.quickEntryBox(), Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(form.numberBox()->text(), QStringLiteral("2024030585300006"));
        QTest::keyClick(form.numberBox(), Qt::Key_Down, Qt::ControlModifier);
        QTest::keyClick(form.numberBox(), Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(form.numberBox()->text(), QStringLiteral("2024030585300004"));
        QCOMPARE(form.record().number(), QStringLiteral("2024030585300004"));
        // In short-number mode only the serial steps, never the date.
        m_home->dm().ShortBillNoMode = QStringLiteral("T");
        form.numberBox()->setText(QStringLiteral("202403050000"));
        // With ShortBillNoMode "T", a 12-digit number steps only its last four digits: 0000
        // stepped down wraps to 9999 while 20240305 stays.
        QTest::keyClick(form.numberBox(), Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(form.numberBox()->text(), QStringLiteral("202403059999"));
    }

    void otherNumberAsksWhenLinesAreUnsaved_data()
    {
        QTest::addColumn<bool>("typed"); // typed into the number box, else Ctrl+Up
        QTest::addColumn<Messages::Answer>("answer");
        QTest::newRow("Ctrl+Up, No") << false << Messages::Answer::No;
        QTest::newRow("Ctrl+Up, Yes") << false << Messages::Answer::Yes;
        QTest::newRow("typed, No") << true << Messages::Answer::No;
        QTest::newRow("typed, Yes") << true << Messages::Answer::Yes;
    }
    void otherNumberAsksWhenLinesAreUnsaved()
    {
        QFETCH(bool, typed);
        QFETCH(Messages::Answer, answer);
        ScriptedResponder responder;
        LinesForm form(m_home->dm());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.action(QStringLiteral("新增[&A]"))->trigger();
        // The number the new document drew, which a No answer must restore.
        const QString number = form.record().number();
        typeInto(form.quickEntryBox(), QStringLiteral("NN"));
        // Clears earlier messages so only the number-change prompt is counted, then queues the
        // answer to it.
        responder.clear();
        responder.enqueue(answer);
        if (typed) {
            form.numberBox()->setFocus();
            // selectAll makes key 7 replace the whole number, so the typed number is "7"; Ctrl+Up
            // instead goes from the drawn 00001 to 00002.
            form.numberBox()->selectAll();
            QTest::keyClick(form.numberBox(), Qt::Key_7);
        } else {
            QTest::keyClick(form.quickEntryBox(), Qt::Key_Up, Qt::ControlModifier);
        }
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("当前还没有保存，是否关闭当前窗口？")});
        QCOMPARE(responder.messages().first().caption, QStringLiteral("提示"));
        QCOMPARE(responder.messages().first().buttons, Messages::Buttons::YesNo);
        QCOMPARE(responder.messages().first().icon, Messages::Icon::Information);
        const QString other = typed ? QStringLiteral("7") : QStringLiteral("2024030585300002");
        // No keeps the drawn number and its one line; Yes loads the other number, under which
        // nothing is stored, so no lines remain.
        if (answer == Messages::Answer::No) {
            QCOMPARE(form.numberBox()->text(), number);
            QCOMPARE(form.record().number(), number);
            QCOMPARE(form.record().lines().count(), 1);
        } else {
            QCOMPARE(form.numberBox()->text(), other);
            QCOMPARE(form.record().number(), other);
            QCOMPARE(form.record().lines().count(), 0);
        }
    }

    void otherNumberLoadsQuietlyWithoutUserEdits()
    {
        ScriptedResponder responder;
        LinesForm form(m_home->dm());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.action(QStringLiteral("新增[&A]"))->trigger();
        form.record().setHeader(QStringLiteral("KHBM"), QStringLiteral("999"));
        form.record().setHeader(QStringLiteral("KHMC"), QStringLiteral("零售客户"));
        typeInto(form.quickEntryBox(), QStringLiteral("NN"));
        form.action(QStringLiteral("保存[&S]"))->trigger();
        const QString saved = form.record().number();
        // From the saved 00001, Ctrl+Up loads 00002, an unused number, with nothing of the user's
        // to lose.
        QTest::keyClick(form.quickEntryBox(), Qt::Key_Up, Qt::ControlModifier);
        // Back to the stored one: loading marks it modified, yet nothing of the user's is at stake.
        QTest::keyClick(form.quickEntryBox(), Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(form.record().number(), saved);
        QVERIFY(form.record().isModified());
        // The record is modified, yet this step asks nothing: the responder holds only the save
        // message, so isModified() alone does not bring up the prompt.
        QTest::keyClick(form.quickEntryBox(), Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(form.record().number(), QStringLiteral("2024030585300002"));
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("保存成功！")});
    }

    void navigatorMovesInsertsAndDeletes()
    {
        ScriptedResponder responder;
        PiecesForm form(m_home->dm());
        QVERIFY(showActive(form));
        GridNavigator *nav = form.navigator();
        QVERIFY(nav && nav->isVisible());
        QVERIFY(!nav->isEnabled()); // nothing loaded yet
        fillDocument(form);
        QVERIFY(nav->isEnabled());
        // fillDocument made two lines, so Last goes to 1, Prior back to 0, and Next then First
        // ends on 0.
        QTest::mouseClick(nav->button(GridNavigator::Last), Qt::LeftButton);
        QCOMPARE(form.currentLine(), 1);
        QTest::mouseClick(nav->button(GridNavigator::Prior), Qt::LeftButton);
        QCOMPARE(form.currentLine(), 0);
        QTest::mouseClick(nav->button(GridNavigator::Next), Qt::LeftButton);
        QTest::mouseClick(nav->button(GridNavigator::First), Qt::LeftButton);
        QCOMPARE(form.currentLine(), 0);
        // Insert appends at the end, whatever the current line.
        QTest::mouseClick(nav->button(GridNavigator::Insert), Qt::LeftButton);
        QCOMPARE(codes(form), (QStringList{QStringLiteral("0002"), QStringLiteral("0001"), QString()}));
        QCOMPARE(form.currentLine(), 2);
        // The appended line's ID is set to the document's number.
        QCOMPARE(form.record().lines().value(2, QStringLiteral("ID")).toString(), form.record().number());
        // Delete asks nothing and the totals follow.
        form.setCurrentLine(0);
        QTest::mouseClick(nav->button(GridNavigator::Delete), Qt::LeftButton);
        QCOMPARE(codes(form), (QStringList{QStringLiteral("0001"), QString()}));
        QCOMPARE(form.record().header(QStringLiteral("ZJE")).toDouble(), 3.5);
        QCOMPARE(form.grid()->footerSum(4), 3.5);
        QVERIFY(responder.messages().isEmpty());
    }

    void approvalLocksTheNavigator_data()
    {
        QTest::addColumn<bool>("movesStay");
        QTest::newRow("whole navigator") << false;
        QTest::newRow("insert and delete only") << true;
    }
    void approvalLocksTheNavigator()
    {
        QFETCH(bool, movesStay);
        ScriptedResponder responder;
        PiecesForm form(m_home->dm(), movesStay);
        QVERIFY(showActive(form));
        fillDocument(form);
        QVERIFY(form.record().setApproved(true));
        GridNavigator *nav = form.navigator();
        // Under the Whole lock the navigator and its Next button are disabled; under
        // InsertAndDelete they stay enabled. Insert and Delete are off either way.
        QCOMPARE(nav->isEnabled(), movesStay);
        QCOMPARE(nav->button(GridNavigator::Next)->isEnabled(), movesStay);
        QVERIFY(!nav->button(GridNavigator::Insert)->isEnabled());
        QVERIFY(!nav->button(GridNavigator::Delete)->isEnabled());
        QTest::mouseClick(nav->button(GridNavigator::Next), Qt::LeftButton);
        // A click on a disabled Next does nothing, so the line stays 0 under the Whole lock.
        QCOMPARE(form.currentLine(), movesStay ? 1 : 0);
        // Neither the buttons nor the Delete key take lines off an approved document.
        form.appendLine();
        form.grid()->view()->setFocus();
        QTest::keyClick(form.grid()->view(), Qt::Key_Delete);
        // The count is checked against the two lines fillDocument made.
        QCOMPARE(form.record().lines().count(), 2);
        // Withdrawing approval re-enables the navigator and Insert under both locks.
        QVERIFY(form.record().setApproved(false));
        QVERIFY(nav->isEnabled());
        QVERIFY(nav->button(GridNavigator::Insert)->isEnabled());
    }

    void deleteKeyInTheGrid_data()
    {
        QTest::addColumn<bool>("optedIn");
        // Delete is the line navigator's "−": every window with a navigator takes it.
        QTest::newRow("window with a navigator") << true;
        QTest::newRow("window without one") << false;
    }
    void deleteKeyInTheGrid()
    {
        QFETCH(bool, optedIn);
        ScriptedResponder responder;
        std::unique_ptr<GoodsDocumentForm> form;
        if (optedIn)
            form = std::make_unique<PiecesForm>(m_home->dm());
        else
            form = std::make_unique<LinesForm>(m_home->dm());
        QVERIFY(showActive(*form));
        fillDocument(*form);
        form->setCurrentLine(1);
        QTableView *view = form->grid()->view();
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Delete);
        QCOMPARE(codes(*form), optedIn ? QStringList{QStringLiteral("0002")}
                                       : (QStringList{QStringLiteral("0002"), QStringLiteral("0001")}));
        QCOMPARE(form->record().header(QStringLiteral("ZSL")).toDouble(), optedIn ? 1.0 : 2.0);
        // Inside a cell editor Delete edits the text.
        form->setCurrentLine(0);
        view->setFocus();
        view->edit(view->currentIndex()); // F2 belongs to the window here
        QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        QVERIFY(view->isAncestorOf(QApplication::focusWidget()));
        // The editor holds the focus and takes the key, so neither window removes a line.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QCOMPARE(form->record().lines().count(), optedIn ? 1 : 2);
        QVERIFY(responder.messages().isEmpty());
    }

    void formKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("from"); // the box that has the focus
        QTest::addColumn<QString>("result");
        // Each row gives a key, the widget focused when it is sent, and the expected effect.
        QTest::newRow("F1 new") << int(Qt::Key_F1) << "grid" << "new";
        QTest::newRow("F2 partner chooser") << int(Qt::Key_F2) << "number" << "partner";
        QTest::newRow("F3 entry box") << int(Qt::Key_F3) << "grid" << "entry";
        QTest::newRow("Home entry box from the number box") << int(Qt::Key_Home) << "number" << "entry";
        QTest::newRow("Home entry box from the handler box") << int(Qt::Key_Home) << "handler" << "entry";
        QTest::newRow("End grid from the entry box") << int(Qt::Key_End) << "entry" << "grid";
        QTest::newRow("F6 the window's own") << int(Qt::Key_F6) << "entry" << "f6";
    }
    void formKeys()
    {
        QFETCH(int, key);
        QFETCH(QString, from);
        QFETCH(QString, result);
        ScriptedResponder responder;
        PiecesForm form(m_home->dm());
        QVERIFY(showActive(form));
        fillDocument(form);
        // Saved first so the document is stored and 新增 draws a different number, which is how the
        // "new" result is detected.
        QVERIFY(form.record().save());
        const QString number = form.record().number();
        // Maps the row's "from" name to a widget; any other name means the entry box.
        QWidget *start = from == QLatin1String("grid")     ? form.grid()->view()
                         : from == QLatin1String("number") ? form.numberBox()
                         : from == QLatin1String("handler") ? static_cast<QWidget *>(form.handlerBox())
                                                            : form.quickEntryBox();
        start->setFocus();
        // Focus may change only after events are processed, so this waits for it.
        QTRY_VERIFY(start->hasFocus());
        QTest::keyClick(start, Qt::Key(key));
        // The number changes only for the "new" result; any other key must leave it.
        QCOMPARE(form.record().number() != number, result == QLatin1String("new"));
        QCOMPARE(form.partnerClicks, result == QLatin1String("partner") ? 1 : 0);
        QCOMPARE(form.f6Presses, result == QLatin1String("f6") ? 1 : 0);
        if (result == QLatin1String("entry") || result == QLatin1String("new"))
            QVERIFY(form.quickEntryBox()->hasFocus());
        if (result == QLatin1String("grid"))
            QVERIFY(form.grid()->view()->hasFocus());

        // Approved: the chooser button and the entry box are locked, and their keys with them.
        form.numberBox()->setText(number);
        QVERIFY(form.record().setApproved(true));
        form.numberBox()->setFocus();
        for (const Qt::Key k : {Qt::Key_F2, Qt::Key_F3, Qt::Key_Home})
            QTest::keyClick(form.numberBox(), k);
        // None of F2, F3 or Home moves the focus from the number box, and F2 adds no click.
        QVERIFY(form.numberBox()->hasFocus());
        QCOMPARE(form.partnerClicks, result == QLatin1String("partner") ? 1 : 0);
    }

    void windowsWithoutTheKeysIgnoreThem()
    {
        ScriptedResponder responder;
        LinesForm form(m_home->dm());
        QVERIFY(showActive(form));
        form.numberBox()->setFocus();
        // LinesForm opts into none of these keys: no document opens and the number box keeps the
        // focus.
        for (const Qt::Key k : {Qt::Key_F1, Qt::Key_F3, Qt::Key_Home, Qt::Key_End})
            QTest::keyClick(form.numberBox(), k);
        QVERIFY(!form.record().isOpen());
        QVERIFY(form.numberBox()->hasFocus());
    }

    void entryFocusAfterNew_data()
    {
        QTest::addColumn<bool>("optedIn");
        QTest::newRow("window that asks for it") << true;
        QTest::newRow("window that does not") << false;
    }
    void entryFocusAfterNew()
    {
        QFETCH(bool, optedIn);
        ScriptedResponder responder;
        std::unique_ptr<GoodsDocumentForm> form;
        if (optedIn)
            form = std::make_unique<PiecesForm>(m_home->dm());
        else
            form = std::make_unique<LinesForm>(m_home->dm());
        QVERIFY(showActive(*form));
        form->numberBox()->setFocus();
        // Triggered while the number box has the focus; only the window that called
        // useEntryFocusAfterNew() moves the focus to the entry box.
        form->action(QStringLiteral("新增[&A]"))->trigger();
        QVERIFY(form->record().isNewNumber());
        QCOMPARE(form->quickEntryBox()->hasFocus(), optedIn);
        QCOMPARE(form->numberBox()->hasFocus(), !optedIn);
    }

    void handlerBoxShowsAndSetsTheHandler()
    {
        ScriptedResponder responder;
        // A second employee, so the box has two names to step between.
        m_home->dm().db().execute(QStringLiteral("insert into BM_YG (BM, MC) values ('101', '张三')"));
        PiecesForm form(m_home->dm());
        form.resize(1000, 560);
        QVERIFY(showActive(form));
        QComboBox *box = form.handlerBox();
        QCOMPARE(box->objectName(), QStringLiteral("JBR"));
        fillDocument(form);
        // The list holds 系统管理员 and the added 张三, and the new document starts on 系统管理员.
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->itemText(0), QStringLiteral("系统管理员"));
        QCOMPARE(box->itemText(1), QStringLiteral("张三"));
        QCOMPARE(box->currentText(), QStringLiteral("系统管理员"));
        // However the window lays it out, a name fits.
        QVERIFY(box->lineEdit()->width() > box->fontMetrics().horizontalAdvance(QStringLiteral("系统管理员")));
        // Saving leaves no user edits; choosing 张三 with Down creates one, and the next save stores
        // it in JBR.
        QVERIFY(form.record().save());
        QVERIFY(!form.record().hasUserEdits());
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Down); // the next name in the list
        QCOMPARE(box->currentText(), QStringLiteral("张三"));
        QVERIFY(form.record().hasUserEdits());
        QVERIFY(form.record().save());
        QCOMPARE(m_home->dm().db().scalar(QStringLiteral("select JBR from XSD_ZB where ID=?"), {form.record().number()}).toString(),
                 QStringLiteral("张三"));
        // Another window shows the stored handler without having drawn a number.
        PiecesForm other(m_home->dm());
        // Setting the number loads the stored document without showing the window, and the loaded
        // handler is not counted as a user edit.
        other.numberBox()->setText(form.record().number());
        QCOMPARE(other.handlerBox()->currentText(), QStringLiteral("张三"));
        QVERIFY(!other.record().hasUserEdits());
    }

    void priceColumnsTakeThePriceFormat_data()
    {
        // Each row gives PriceFormat and the expected text of DJ set to 3.5; an empty format
        // leaves the value as it is.
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("price");
        QTest::newRow("three decimals") << "#0.000" << "3.500";
        QTest::newRow("two decimals") << "#0.00" << "3.50";
        QTest::newRow("no format") << "" << "3.5";
    }
    void priceColumnsTakeThePriceFormat()
    {
        QFETCH(QString, format);
        QFETCH(QString, price);
        ScriptedResponder responder;
        m_home->dm().PriceFormat = format;
        PiecesForm form(m_home->dm());
        fillDocument(form);
        form.record().lines().setValue(1, QStringLiteral("DJ"), 3.5);
        const QAbstractItemModel *model = form.grid()->view()->model();
        // Grid columns map to model columns through sourceColumn, so the model is indexed by that
        // value and not by grid position.
        const int dj = form.grid()->column(form.grid()->columnIndex(QStringLiteral("DJ"))).sourceColumn;
        const int je = form.grid()->column(form.grid()->columnIndex(QStringLiteral("JE"))).sourceColumn;
        QCOMPARE(model->index(1, dj).data().toString(), price);
        QCOMPARE(model->index(1, je).data().toString(), QStringLiteral("3.5")); // not a price column
    }

    void savedGridLayoutAndItsButton()
    {
        ScriptedResponder responder;
        // Saved layout for "XSD": column 1 hidden ("F") and column 3 shown ("T") at width 55,
        // which PiecesForm applies through useGridLayout.
        GridLayout::save(m_home->dm().db(), QStringLiteral("XSD"),
                         {{QStringLiteral("XSD"), 1, QStringLiteral("商品名称"), 120, QStringLiteral("F")},
                          {QStringLiteral("XSD"), 3, QStringLiteral("数量"), 55, QStringLiteral("T")}});
        PiecesForm form(m_home->dm());
        QVERIFY(showActive(form));
        QVERIFY(!form.grid()->isColumnVisible(1));
        QCOMPARE(form.grid()->columnWidth(3), 55);
        QVERIFY(!LinesForm(m_home->dm()).gridLayoutButton()); // only where the window asks

        QPushButton *button = form.gridLayoutButton();
        QVERIFY(button && button->isVisible());
        QCOMPARE(button->text(), QStringLiteral("表栏"));
        QString shownFor;
        // The click opens TGGBD modally; this timer fires inside its loop, notes whose layout it
        // shows, and rejects it.
        QTimer::singleShot(0, this, [&shownFor] {
            if (auto *dialog = qobject_cast<TGGBD *>(QApplication::activeModalWidget())) {
                shownFor = dialog->rows()->rows().value(0).name;
                // Shown again while the dialog is open.
                dialog->rows()->setData(dialog->rows()->index(0, GridLayoutModel::Shown), QStringLiteral("T"));
                dialog->reject();
            }
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(shownFor, QStringLiteral("XSD"));
        // Column 1 is visible even though the dialog was rejected, so the change made while it was
        // open had already reached the grid.
        QVERIFY(form.grid()->isColumnVisible(1));
    }

    void columnsTakeTheKindsOfTheLineTable()
    {
        // SL is a number in the document tables but not in every table of the schema.
        ScriptedResponder responder;
        LinesForm form(m_home->dm());
        QVERIFY(showActive(form));
        form.action(QStringLiteral("新增[&A]"))->trigger();
        typeInto(form.quickEntryBox(), QStringLiteral("NN"));
        // Model index of SL, the grid's column 1, on the first line.
        const QModelIndex sl = form.grid()->gridModel()->index(0, form.grid()->column(1).sourceColumn);
        // The numeric SL column is right-aligned.
        QCOMPARE(Qt::Alignment(sl.data(Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        form.grid()->setCurrentCell(0, 1);
        form.grid()->view()->setFocus();
        form.grid()->view()->edit(form.grid()->view()->currentIndex());
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->setText(QStringLiteral("2.5"));
        // Return commits the editor; QTRY gives the header total ZSL time to follow after later
        // events.
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(form.record().header(QStringLiteral("ZSL")).toDouble(), 2.5);
        // The stored SL is a double, not the editor's text.
        QCOMPARE(form.record().lines().value(0, QStringLiteral("SL")).typeId(), int(QMetaType::Double));
    }

    void approvalLocksEditing()
    {
        ScriptedResponder responder;
        LinesForm form(m_home->dm());
        form.show();
        QVERIFY(!form.approveButton()->isEnabled()); // nothing loaded
        form.action(QStringLiteral("新增[&A]"))->trigger();
        form.record().setHeader(QStringLiteral("KHBM"), QStringLiteral("999"));
        form.record().setHeader(QStringLiteral("KHMC"), QStringLiteral("零售客户"));
        typeInto(form.quickEntryBox(), QStringLiteral("NN"));
        QVERIFY(form.approveButton()->isEnabled());
        QVERIFY(!form.cancelApprovalButton()->isEnabled());
        // Approving reports success, swaps which of the two buttons is enabled, disables the entry
        // box and makes the cells read-only.
        QTest::mouseClick(form.approveButton(), Qt::LeftButton);
        QCOMPARE(responder.lastText(), QStringLiteral("审核通过成功！"));
        QVERIFY(!form.approveButton()->isEnabled());
        QVERIFY(form.cancelApprovalButton()->isEnabled());
        QVERIFY(!form.quickEntryBox()->isEnabled());
        QVERIFY(!(form.grid()->view()->model()->flags(form.grid()->view()->model()->index(0, 0)) & Qt::ItemIsEditable));
        // Another window showing the same number sees the approval when it loads it.
        LinesForm other(m_home->dm());
        // Setting the number loads the document, and the buttons follow its stored approval.
        other.numberBox()->setText(form.record().number());
        QVERIFY(!other.approveButton()->isEnabled());
        QVERIFY(other.cancelApprovalButton()->isEnabled());
    }

    void choosersInsertAboveTheCurrentLine()
    {
        ScriptedResponder responder;
        LinesForm form(m_home->dm());
        form.show();
        form.action(QStringLiteral("新增[&A]"))->trigger();
        // On the new document the first line, A, starts at 0.
        form.beginCurrentLine();
        form.setLineField(QStringLiteral("SPBM"), QStringLiteral("A"));
        form.insertLineAtCurrent();
        form.setLineField(QStringLiteral("SPBM"), QStringLiteral("B"));
        form.setCurrentLine(1);
        form.insertLineAtCurrent();
        form.setLineField(QStringLiteral("SPBM"), QStringLiteral("C"));
        QStringList codes;
        for (int i = 0; i < form.record().lines().count(); ++i)
            codes << form.record().lines().value(i, QStringLiteral("SPBM")).toString();
        QCOMPARE(codes, (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")}));
        // An inserted line's ID is the document number.
        QCOMPARE(form.record().lines().value(1, QStringLiteral("ID")).toString(), form.record().number());
    }

    // A quick stock chooser's pick whose goods the line refuses writes nothing onto another line.
    void refusedPickWritesNothingElsewhere()
    {
        ScriptedResponder responder;
        // Only 0001 has a stock row, so the second pick's 0002 is refused.
        m_home->dm().db().execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, KCSL) values ('0001', 'A1', 5)"));
        LinesForm form(new StockLinesDocument(m_home->dm()));
        form.show();
        form.action(QStringLiteral("新增[&A]"))->trigger();
        // One pick as a chooser writes it: a new line above the current one, then code, batch and
        // expiry, then the line is posted.
        const auto pick = [&form](const QString &code, const QString &batch) {
            form.insertLineAtCurrent();
            form.setLineField(QStringLiteral("SPBM"), code);
            form.setLineField(QStringLiteral("SCPH"), batch);
            form.setLineField(QStringLiteral("YXQZ"), QStringLiteral("2025-01-01"));
            form.postLine();
        };
        pick(QStringLiteral("0001"), QStringLiteral("A1"));
        pick(QStringLiteral("0002"), QStringLiteral("B9"));
        // One message, for 0002. Its line is gone, and the batch and expiry set after the refusal
        // land on no other line, so 0001 keeps A1 and its date.
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("您输入的编码不存！")});
        const DocumentLines &lines = form.record().lines();
        QCOMPARE(lines.count(), 1);
        QCOMPARE(lines.value(0, QStringLiteral("SPBM")).toString(), QStringLiteral("0001"));
        QCOMPARE(lines.value(0, QStringLiteral("SCPH")).toString(), QStringLiteral("A1"));
        QCOMPARE(lines.value(0, QStringLiteral("YXQZ")).toString(), QStringLiteral("2025-01-01"));
    }

    // Lines a chooser adds or changes are unsaved changes: closing asks before they are lost.
    void chooserPicksCountAsChanges()
    {
        ScriptedResponder responder;
        LinesForm form(m_home->dm());
        form.show();
        form.action(QStringLiteral("新增[&A]"))->trigger();
        form.record().setHeader(QStringLiteral("KHBM"), QStringLiteral("999"));
        form.record().setHeader(QStringLiteral("KHMC"), QStringLiteral("零售客户"));
        typeInto(form.quickEntryBox(), QStringLiteral("NN"));
        // The first round inserts a line and the second changes the current one; each saves first,
        // so only the chooser's change makes the record modified.
        for (const bool insert : {true, false}) {
            QVERIFY(form.record().save());
            QVERIFY(!form.record().isModified());
            if (insert)
                form.insertLineAtCurrent();
            else
                form.beginCurrentLine();
            form.setLineField(QStringLiteral("SPBM"), QStringLiteral("0002"));
            form.postLine();
            QVERIFY(form.record().isModified());
            responder.clear();
            responder.enqueue(Messages::Answer::No);
            // No keeps the window open, so the second round runs on the same form.
            QVERIFY(!form.close());
            QCOMPARE(responder.texts(), QStringList{QStringLiteral("当前还没有保存，是否关闭当前窗口？")});
        }
    }
};

QTEST_MAIN(TestGoodsDocumentForm)
#include "tst_goodsdocumentform.moc"
