/*
 * Exercises DocumentRecord through StockDocument, a sales document on the XSD_ZB header and XSD_MX
 * line tables whose approval moves KC_KCDTB stock. Before every test and every data row, init
 * builds a fresh TestHome with the clock fixed at 2024-03-05 09:05:07, user 853 logged in, three
 * goods and stock of 10 for the first two; cleanup drops it. The tests follow numbering, the
 * checks a save runs before writing, all-or-nothing saves and approvals, refusals for stale
 * windows and missing rights, quick-entry parsing and number stepping. ScriptedResponder records
 * the message boxes each step shows so their texts can be compared.
 */
#include "backoffice/documents/documentrecord.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/messages.h"
#include "tests/support/testenv.h"

#include <QTest>

namespace {

// A goods document with just enough arithmetic to exercise the shared rules: each approval takes
// the quantities out of KC_KCDTB, each cancellation puts them back.
class StockDocument : public DocumentRecord
{
public:
    // The tests read the header from XSD_ZB and the lines from XSD_MX, so those two entries must
    // keep naming the tables the queries below use.
    explicit StockDocument(TDM_CS &dm)
        : DocumentRecord(dm, {QStringLiteral("XSD"), QStringLiteral("XSD_ZB"), QStringLiteral("XSD_MX"),
                              QStringLiteral("xsd"), QStringLiteral("销售出库单"), true})
    {
    }
    // When set, applyEffects throws after it has already updated stock. This lets
    // failedApprovalChangesNothing show that those updates are undone together with the approval.
    bool failEffects = false;

protected:
    // Calls the base first, then fills name, quantity 1 and unit price from the goods row. The
    // amount JE is written last, through setValue instead of the quiet variant. For 牛奶 a new line
    // gets SL 1, DJ 3.5 and JE 3.5.
    void startLineFromGoods(int row, const QSqlRecord &goods) override
    {
        DocumentRecord::startLineFromGoods(row, goods);
        lines().setValueQuietly(row, QStringLiteral("SPMC"), goods.value(QStringLiteral("MC")));
        lines().setValueQuietly(row, QStringLiteral("SL"), 1.0);
        lines().setValueQuietly(row, QStringLiteral("DJ"), goods.value(QStringLiteral("LSJ")));
        lines().setValue(row, QStringLiteral("JE"), goods.value(QStringLiteral("LSJ")));
    }
    // Approval subtracts each line's SL from its stock row and cancellation adds it back through
    // the sign. Approving a line of 3 for 0001 takes KCSL from 10 to 7, and cancelling returns it
    // to 10. A line whose goods have no KC_KCDTB row matches no row and changes nothing.
    void applyEffects(Database &db, bool approve) override
    {
        for (int i = 0; i < lines().count(); ++i) {
            db.execute(QStringLiteral("update KC_KCDTB set KCSL = KCSL - ? where SPBM=?"),
                       {(approve ? 1 : -1) * Database::toNumber(lines().value(i, QStringLiteral("SL"))),
                        lines().value(i, QStringLiteral("SPBM"))});
        }
        // The throw comes only after every update, so the record has real changes to undo.
        if (failEffects)
            throw DbError(QStringLiteral("库存不足"));
    }
};

// Expected whenever a save clashes with what is already stored, as opposed to failing a field
// check.
const QString SaveFailed = QStringLiteral("保存失败！");

} // namespace

class TestDocumentRecord : public QObject
{
    Q_OBJECT
private:
    // Rebuilt by init before each test or data row and dropped by cleanup, so no test sees another
    // test's documents, goods or counters.
    std::unique_ptr<TestHome> m_home;

    double stock(const QString &code)
    {
        return m_home->dm().db().scalar(QStringLiteral("select KCSL from KC_KCDTB where SPBM=?"), {code}).toDouble();
    }
    // save refuses a document until both customer fields are filled, so any test that must reach
    // the line checks or the write calls this first.
    void fillCustomer(DocumentRecord &doc)
    {
        doc.setHeader(QStringLiteral("KHBM"), QStringLiteral("999"));
        doc.setHeader(QStringLiteral("KHMC"), QStringLiteral("零售客户"));
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        // The fixed clock makes numbers predictable: the first number today for user 853 is
        // 20240305, then 853, then 00001.
        Clock::set(QDateTime(QDate(2024, 3, 5), QTime(9, 5, 7)));
        m_home->loginAs(QStringLiteral("853"));
        const Database &db = m_home->dm().db();
        db.execute(QStringLiteral("insert into BM_SP (BM, MC, TXM, JP, LSJ) values ('0001', '牛奶', '6901234567892', 'NN', 3.5)"));
        db.execute(QStringLiteral("insert into BM_SP (BM, MC, TXM, JP, LSJ) values ('0002', '面包', '6901234567908', 'MB', 6)"));
        db.execute(QStringLiteral("insert into BM_SP (BM, MC, TXM, JP, LSJ) values ('0003', '奶粉', '6901234567915', 'NF', 80)"));
        // Only 0001 and 0002 get stock rows. 0003 can still go on a line, but its approval changes
        // no stock.
        db.execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, KCSL, KCJE, CBJJ) values ('0001', '', 10, 30, 3)"));
        db.execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, KCSL, KCJE, CBJJ) values ('0002', '', 10, 50, 5)"));
    }
    void cleanup() { m_home.reset(); }

    void lifeCycle()
    {
        ScriptedResponder responder;
        StockDocument doc(m_home->dm());
        // A new document takes today's date, the logged-in user as both handler and maker, and a
        // fresh number. It is still not modified until a line or field changes.
        QVERIFY(doc.newDocument());
        QCOMPARE(doc.number(), QStringLiteral("2024030585300001"));
        QVERIFY(doc.isNewNumber());
        QVERIFY(!doc.isModified()); // an untouched new document closes quietly
        QCOMPARE(doc.header(QStringLiteral("RQ")).toDate(), QDate(2024, 3, 5));
        QCOMPARE(doc.header(QStringLiteral("JBR")).toString(), QStringLiteral("系统管理员"));
        QCOMPARE(doc.header(QStringLiteral("ZDR")).toString(), QStringLiteral("系统管理员"));

        // Checks come before anything is written.
        QVERIFY(!doc.save());
        // The customer check runs before the goods check. Only once the customer is filled does
        // the empty-lines message appear.
        QCOMPARE(responder.lastText(), QStringLiteral("请输入客户编码和姓名!"));
        fillCustomer(doc);
        QVERIFY(!doc.save());
        QCOMPARE(responder.lastText(), QStringLiteral("请先选择商品！"));

        // -1 means no current line, and NN is the JP of 0001, so a line is added. The following 3
        // on row 0 changes that line's quantity from 1 to 3, and the header total ZSL follows.
        QCOMPARE(doc.quickEntry(QStringLiteral("NN"), -1).outcome, DocumentRecord::EntryOutcome::LineAdded);
        QVERIFY(doc.isModified());
        QCOMPARE(doc.quickEntry(QStringLiteral("3"), 0).outcome, DocumentRecord::EntryOutcome::QuantitySet);
        QCOMPARE(doc.header(QStringLiteral("ZSL")).toDouble(), 3.0);
        QVERIFY(doc.save());
        QVERIFY(!doc.isModified());
        QVERIFY(!doc.isNewNumber());
        // A successful save counts one XSD document for user 853 in GG_XZ and stores SH as F,
        // unapproved.
        QCOMPARE(m_home->dm().db().scalar(QStringLiteral("select DJSL from GG_XZ where YGBM='853' and DJLX='XSD'")).toInt(), 1);
        QCOMPARE(m_home->dm().db().scalar(QStringLiteral("select SH from XSD_ZB")).toString(), QStringLiteral("F"));

        // Loading a stored document counts as editing it.
        StockDocument other(m_home->dm());
        other.load(doc.number());
        QVERIFY(!other.isNewNumber());
        QVERIFY(other.isModified());
        QCOMPARE(other.lines().count(), 1);
        QCOMPARE(other.lines().value(0, QStringLiteral("SL")).toDouble(), 3.0);

        responder.clear();
        // Approval saves first and then applies stock: 10 − 3 = 7 for 0001. After that the lines
        // become read-only.
        QVERIFY(doc.setApproved(true));
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("审核通过成功！")});
        QCOMPARE(responder.messages().last().caption, QStringLiteral("提示："));
        QCOMPARE(stock(QStringLiteral("0001")), 7.0);
        QVERIFY(doc.isApproved());
        QVERIFY(doc.lines().isReadOnly());

        responder.clear();
        // An approved document cannot be removed, and its lines stay in XSD_MX.
        QVERIFY(!doc.remove());
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("当前单据已“审核”不能删除！")});
        QVERIFY(m_home->dm().db().exists(QStringLiteral("select 1 from XSD_MX")));

        responder.clear();
        // Cancelling runs applyEffects with approve false, which returns the 3 to stock.
        QVERIFY(doc.setApproved(false));
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("取消审核成功！")});
        QCOMPARE(stock(QStringLiteral("0001")), 10.0);

        responder.clear();
        // Removal deletes both the header and the lines and leaves the record with no number.
        QVERIFY(doc.remove());
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("删除成功!")});
        QVERIFY(!m_home->dm().db().exists(QStringLiteral("select 1 from XSD_ZB")));
        QVERIFY(!m_home->dm().db().exists(QStringLiteral("select 1 from XSD_MX")));
        QCOMPARE(doc.number(), QString());
    }

    void failedSaveKeepsEveryLine()
    {
        ScriptedResponder responder;
        StockDocument doc(m_home->dm());
        QVERIFY(doc.newDocument());
        fillCustomer(doc);
        doc.quickEntry(QStringLiteral("NN"), -1);
        doc.quickEntry(QStringLiteral("MB"), 0);
        // Another desk saves the same number first.
        m_home->dm().db().execute(QStringLiteral("insert into XSD_ZB (ID, SH) values (?, 'F')"), {doc.number()});
        // The clash makes the whole save fail: no line is written and the GG_XZ counter is not
        // raised. The record keeps its two lines, its new-number state and its modified flag, so
        // the user can try again.
        QVERIFY(!doc.save());
        QCOMPARE(responder.lastText(), SaveFailed);
        QCOMPARE(doc.lines().count(), 2);
        QVERIFY(doc.isNewNumber());
        QVERIFY(doc.isModified());
        QVERIFY(!m_home->dm().db().exists(QStringLiteral("select 1 from XSD_MX")));
        QCOMPARE(m_home->dm().db().scalar(QStringLiteral("select DJSL from GG_XZ where DJLX='XSD'")).toInt(), 0);
    }

    // Lines each within the range can add up beyond it: the save refuses instead of storing a
    // wrapped total.
    void totalBeyondTheRangeIsNotSaved()
    {
        ScriptedResponder responder;
        StockDocument doc(m_home->dm());
        QVERIFY(doc.newDocument());
        fillCustomer(doc);
        doc.quickEntry(QStringLiteral("NN"), -1);
        doc.quickEntry(QStringLiteral("MB"), 0);
        // 8000000000 + 2000000000 = 10000000000 is refused as out of range. With the second line
        // at −2000000000, the total of 6000000000 is stored exactly, so the check applies to the
        // signed sum.
        doc.lines().setValue(0, QStringLiteral("JE"), 8000000000.0);
        doc.lines().setValue(1, QStringLiteral("JE"), 2000000000.0);
        QVERIFY(!doc.save());
        QCOMPARE(responder.lastText(), QStringLiteral("金额超出范围！"));
        QVERIFY(!m_home->dm().db().exists(QStringLiteral("select 1 from XSD_ZB")));
        doc.lines().setValue(1, QStringLiteral("JE"), -2000000000.0);
        QVERIFY(doc.save());
        QCOMPARE(m_home->dm().db().scalar(QStringLiteral("select ZJE from XSD_ZB")).toDouble(), 6000000000.0);
    }

    void newNumberTakenByLinesMeanwhile()
    {
        ScriptedResponder responder;
        StockDocument a(m_home->dm());
        StockDocument b(m_home->dm());
        QVERIFY(a.newDocument());
        QVERIFY(b.newDocument());
        QCOMPARE(a.number(), b.number()); // same user, two windows: same number until one saves
        fillCustomer(a);
        fillCustomer(b);
        a.quickEntry(QStringLiteral("NN"), -1);
        b.quickEntry(QStringLiteral("MB"), -1);
        // After a saves, b still holds the same number. b's save fails instead of adding its 0002
        // line under a's header, so XSD_MX holds only 0001.
        QVERIFY(a.save());
        QVERIFY(!b.save());
        QCOMPARE(responder.lastText(), SaveFailed);
        QCOMPARE(m_home->dm().db().scalar(QStringLiteral("select group_concat(SPBM) from XSD_MX")).toString(), QStringLiteral("0001"));
    }

    void staleWindowCannotUndoAnApproval()
    {
        ScriptedResponder responder;
        StockDocument a(m_home->dm());
        QVERIFY(a.newDocument());
        fillCustomer(a);
        a.quickEntry(QStringLiteral("NN"), -1);
        QVERIFY(a.save());

        // stale reads the document while it is still unapproved and keeps that view after a
        // approves it.
        StockDocument stale(m_home->dm());
        stale.load(a.number());
        QVERIFY(!stale.isApproved());

        QVERIFY(a.setApproved(true));
        // Approving a's single line of quantity 1 takes 0001 from 10 to 9.
        QCOMPARE(stock(QStringLiteral("0001")), 9.0);

        responder.clear();
        // The stale save fails and the stored SH stays T, so a window cannot write back over an
        // approval it never saw.
        QVERIFY(!stale.save());
        QCOMPARE(responder.lastText(), SaveFailed);
        QCOMPARE(m_home->dm().db().scalar(QStringLiteral("select SH from XSD_ZB")).toString(), QStringLiteral("T"));

        responder.clear();
        QVERIFY(!stale.setApproved(true)); // its save fails first: nothing is posted twice
        QCOMPARE(stock(QStringLiteral("0001")), 9.0);

        responder.clear();
        // Removal checks the stored state, not the window's: stale still believes the document is
        // unapproved, yet it gets the approved refusal.
        QVERIFY(!stale.remove());
        QCOMPARE(responder.lastText(), QStringLiteral("当前单据已“审核”不能删除！"));
        QVERIFY(m_home->dm().db().exists(QStringLiteral("select 1 from XSD_ZB")));

        // After a refresh the window knows the document is approved.
        QVERIFY(stale.refreshApprovalState());
    }

    void failedApprovalChangesNothing()
    {
        ScriptedResponder responder;
        StockDocument doc(m_home->dm());
        QVERIFY(doc.newDocument());
        fillCustomer(doc);
        doc.quickEntry(QStringLiteral("NN"), -1);
        doc.quickEntry(QStringLiteral("MB"), 0);
        // The stock updates run and then the throw comes, yet both goods stay at 10 and SH stays
        // F. Approval and its stock effects roll back together, while the save made at the start
        // of approval remains, as the existing header row shows.
        doc.failEffects = true;
        QVERIFY(!doc.setApproved(true));
        // The failure text joins the fixed prefix with the DbError message and is shown with a
        // warning icon.
        QCOMPARE(responder.lastText(), QStringLiteral("审核通过失败！库存不足"));
        QCOMPARE(responder.messages().last().icon, Messages::Icon::Warning);
        QCOMPARE(stock(QStringLiteral("0001")), 10.0);
        QCOMPARE(stock(QStringLiteral("0002")), 10.0);
        QCOMPARE(m_home->dm().db().scalar(QStringLiteral("select SH from XSD_ZB")).toString(), QStringLiteral("F"));
        QVERIFY(!doc.isApproved());
    }

    void cancelNeedsRightTwelve()
    {
        ScriptedResponder responder;
        const Database &db = m_home->dm().db();
        // Employee 101 holds QX-1011, which lets it approve but not cancel; QX-12 later grants the
        // cancel.
        db.execute(QStringLiteral("insert into BM_YG (BM, MC, DLMC, QXQT) values ('101', '张三', 'zs', 'QX-1011')"));
        m_home->loginAs(QStringLiteral("101"));
        StockDocument doc(m_home->dm());
        QVERIFY(doc.newDocument());
        fillCustomer(doc);
        doc.quickEntry(QStringLiteral("NN"), -1);
        QVERIFY(doc.setApproved(true));
        responder.clear();
        QVERIFY(!doc.setApproved(false));
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("您没有权限取消审核，请联系管理员！")});
        QCOMPARE(db.scalar(QStringLiteral("select SH from XSD_ZB")).toString(), QStringLiteral("T"));
        // The right is read at that moment, not at login.
        db.execute(QStringLiteral("update BM_YG set QXQT='QX-12' where BM='101'"));
        QVERIFY(doc.setApproved(false));
    }

    // A number up to 100 replaces the quantity only when there is a current line whose quantity is
    // still 1. Anything above 100 (100.5, 101, 150), any letters, a line already at quantity 2 or
    // no line at all make the text a goods code. Full-width digits are read like ASCII ones, so １２
    // sets the quantity and １０１ is a code.
    void quickEntryRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hasLine");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<bool>("setsQuantity");
        QTest::newRow("3 on quantity 1") << "3" << true << 1.0 << true;
        QTest::newRow("100") << "100" << true << 1.0 << true;
        QTest::newRow("0.5") << "0.5" << true << 1.0 << true;
        QTest::newRow("10.05") << "10.05" << true << 1.0 << true;
        QTest::newRow("100.5 is a code") << "100.5" << true << 1.0 << false;
        QTest::newRow("101 is a code") << "101" << true << 1.0 << false;
        QTest::newRow("150 is a code") << "150" << true << 1.0 << false;
        QTest::newRow("current quantity 2") << "3" << true << 2.0 << false;
        QTest::newRow("no lines yet") << "3" << false << 0.0 << false;
        QTest::newRow("letters") << "NN" << true << 1.0 << false;
        QTest::newRow("full-width digits") << "１２" << true << 1.0 << true;
        QTest::newRow("full-width 101 is a code") << "１０１" << true << 1.0 << false;
    }
    void quickEntryRules()
    {
        QFETCH(QString, text);
        QFETCH(bool, hasLine);
        QFETCH(double, quantity);
        QFETCH(bool, setsQuantity);
        QCOMPARE(DocumentRecord::entrySetsQuantity(text, hasLine, quantity), setsQuantity);
    }

    void quickEntryOutcomes()
    {
        ScriptedResponder responder;
        StockDocument doc(m_home->dm());
        // Entry before newDocument is ignored. Then N matches the JP of both 0001 and 0003, so
        // both matches come back to choose from and no line is added.
        QCOMPARE(doc.quickEntry(QStringLiteral("NN"), -1).outcome, DocumentRecord::EntryOutcome::Ignored);
        QVERIFY(doc.newDocument());
        const auto several = doc.quickEntry(QStringLiteral("N"), -1); // NN and NF
        QCOMPARE(several.outcome, DocumentRecord::EntryOutcome::Chooser);
        QCOMPARE(several.matches.size(), 2);
        QCOMPARE(doc.lines().count(), 0);
        const auto none = doc.quickEntry(QStringLiteral("zzz"), -1);
        QCOMPARE(none.outcome, DocumentRecord::EntryOutcome::NotFound);
        QCOMPARE(responder.lastText(), QStringLiteral("您输入的编码不存在！"));
        // Barcode and code are searched too, and new lines go before the current one.
        QCOMPARE(doc.quickEntry(QStringLiteral("6901234567892"), -1).row, 0);
        // With row 0 current, the 0002 barcode goes in at row 0 and pushes 0001 down to row 1.
        QCOMPARE(doc.quickEntry(QStringLiteral("6901234567908"), 0).row, 0);
        QCOMPARE(doc.lines().value(0, QStringLiteral("SPBM")).toString(), QStringLiteral("0002"));
        QCOMPARE(doc.lines().value(1, QStringLiteral("SPBM")).toString(), QStringLiteral("0001"));
        // Filters ignore letter case.
        QCOMPARE(doc.quickEntry(QStringLiteral("mb"), 1).outcome, DocumentRecord::EntryOutcome::LineAdded);
        QCOMPARE(doc.lines().value(1, QStringLiteral("SPBM")).toString(), QStringLiteral("0002"));
        // A quantity typed with full-width digits.
        QCOMPARE(doc.quickEntry(QStringLiteral("２．５"), 1).outcome, DocumentRecord::EntryOutcome::QuantitySet);
        // Row 1 was just added with quantity 1, which is why ２．５ counts as a quantity here.
        QCOMPARE(doc.lines().value(1, QStringLiteral("SL")).toDouble(), 2.5);
    }

    // LIKE wildcards typed into the entry box are plain characters, not "any goods".
    void wildcardsInTheEntryAreLiteral_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found");
        QTest::newRow("underscore") << "_" << "A_1";
        QTest::newRow("percent") << "%" << "";
        QTest::newRow("backslash") << "\\" << "";
        QTest::newRow("underscore in a code") << "A_" << "A_1";
    }
    // init runs again for each data row, so the two codes go into a fresh table every time. _
    // matches only the literal underscore in A_1 and never AB1, while % or a backslash matches
    // nothing, so typed characters are not read as patterns.
    void wildcardsInTheEntryAreLiteral()
    {
        QFETCH(QString, text);
        QFETCH(QString, found);
        ScriptedResponder responder;
        m_home->dm().db().execute(QStringLiteral("insert into BM_SP (BM, MC, JP) values ('A_1', '散装米', 'SZM')"));
        m_home->dm().db().execute(QStringLiteral("insert into BM_SP (BM, MC, JP) values ('AB1', '大米', 'DM')"));
        StockDocument doc(m_home->dm());
        QVERIFY(doc.newDocument());
        const auto result = doc.quickEntry(text, -1);
        if (found.isEmpty()) {
            QCOMPARE(result.outcome, DocumentRecord::EntryOutcome::NotFound);
        } else {
            QCOMPARE(result.outcome, DocumentRecord::EntryOutcome::LineAdded);
            QCOMPARE(doc.lines().value(result.row, QStringLiteral("SPBM")).toString(), found);
        }
    }

    void savedLinesKeepTheirOrder()
    {
        ScriptedResponder responder;
        StockDocument doc(m_home->dm());
        QVERIFY(doc.newDocument());
        fillCustomer(doc);
        // NN, then MB before row 0, then NF before row 1 give 0002, 0003, 0001. Removing row 0 and
        // saving again stores 0003, 0001 in that order, and the reloaded ZJE is 80 + 3.5 = 83.5.
        doc.quickEntry(QStringLiteral("NN"), -1);
        doc.quickEntry(QStringLiteral("MB"), 0);
        doc.quickEntry(QStringLiteral("NF"), 1);
        QVERIFY(doc.save());
        doc.lines().removeLine(0);
        QVERIFY(doc.isModified());
        QVERIFY(doc.save());
        StockDocument again(m_home->dm());
        again.load(doc.number());
        QCOMPARE(again.lines().count(), 2);
        QCOMPARE(again.lines().value(0, QStringLiteral("SPBM")).toString(), QStringLiteral("0003"));
        QCOMPARE(again.lines().value(1, QStringLiteral("SPBM")).toString(), QStringLiteral("0001"));
        QCOMPARE(again.header(QStringLiteral("ZJE")).toDouble(), 83.5);
    }

    void headerWithoutLinesLoadsAsNew()
    {
        // A header with no lines is not taken as a stored document. load marks the number new and
        // resets the date to the clock's 2024-03-05 instead of the stored 2024-01-01.
        m_home->dm().db().execute(QStringLiteral("insert into XSD_ZB (ID, RQ, SH) values ('2024010185300007', '2024-01-01 00:00:00', 'F')"));
        StockDocument doc(m_home->dm());
        doc.load(QStringLiteral("2024010185300007"));
        QVERIFY(doc.isNewNumber());
        QCOMPARE(doc.header(QStringLiteral("RQ")).toDate(), QDate(2024, 3, 5));
    }

    // Long numbers step only their last five digits. 99999 + 1 wraps to 00000 without carrying
    // into the date or user part, and 00001 − 1 gives 00000. Short twelve-digit numbers keep the
    // eight-digit date and step four digits, so 0000 − 1 wraps to 9999.
    void stepping_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("delta");
        QTest::addColumn<bool>("shortMode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("up") << "2024030585300001" << 1 << false << "2024030585300002";
        QTest::newRow("down to zero") << "2024030585300001" << -1 << false << "2024030585300000";
        QTest::newRow("up past 99999") << "2024030585399999" << 1 << false << "2024030585300000";
        QTest::newRow("short keeps the date") << "202403050010" << -1 << true << "202403050009";
        QTest::newRow("short from zero") << "202403050000" << -1 << true << "202403059999";
    }
    void stepping()
    {
        QFETCH(QString, number);
        QFETCH(int, delta);
        QFETCH(bool, shortMode);
        QFETCH(QString, expected);
        QString out;
        QVERIFY(DocumentRecord::stepNumber(number, delta, shortMode, &out));
        QCOMPARE(out, expected);
    }
    void steppingRefusesLetters()
    {
        ScriptedResponder responder;
        QString out = QStringLiteral("unchanged");
        // A letter in the number is refused: stepNumber returns false, leaves out as it was and
        // shows exactly one message.
        QVERIFY(!DocumentRecord::stepNumber(QStringLiteral("20240305853000A1"), 1, false, &out));
        QCOMPARE(out, QStringLiteral("unchanged"));
        QCOMPARE(responder.messages().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDocumentRecord)
#include "tst_documentrecord.moc"
