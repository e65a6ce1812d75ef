/*
 * Checks the rules DocumentRecord keeps for every kind of document, through StockDocument, a small
 * subclass that moves KC_KCDTB stock on approval and cancellation, and through plain
 * DocumentRecord objects of other kinds. Each test starts from init's fixed clock, login 853,
 * three goods and stock of 10 for goods 0001 and 0002, then drives newDocument, quickEntry, save,
 * load, setApproved and remove, comparing the messages ScriptedResponder caught with the rows left
 * behind. Inserted rows, TestFaults and a second Database connection play other tills: they take
 * numbers, refuse writes, fail reads or hold the database, so each failing path can be shown to
 * write nothing. A few tests call the static helpers entrySetsQuantity and stepNumber directly.
 */
#include "core/clock.h"
#include "core/database.h"
#include "core/messages.h"
#include "rules/documents/documentrecord.h"
#include "tests/support/databasetext.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "tests/support/testfaults.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Reads column 0 of every row as text, in the order the query returns the rows.
QStringList firstColumn(const Database &db, const QString &sql)
{
    QStringList out;
    for (const QSqlRecord &r : db.rows(sql))
        out << r.value(0).toString();
    return out;
}

// A goods document with just enough arithmetic to exercise the shared rules: each approval takes
// the quantities out of KC_KCDTB, each cancellation puts them back.
class StockDocument : public DocumentRecord
{
public:
    // XSD unless a test names another kind; find's result is dereferenced, so type must name a
    // known kind.
    explicit StockDocument(TDM_CS &dm, const QString &type = QStringLiteral("XSD"))
        : DocumentRecord(dm, *DocumentKinds::find(type))
    {
    }
    // Makes applyEffects throw once its updates have run, to show the approval's writes are
    // undone.
    bool failEffects = false;
    QString refusedGoods;     // the line fill refuses this code and removes its line
    QString afterStepFailure; // the after-approval step fails with this text
    QStringList afterSteps;   // what the after-approval step saw: "T"/"F" as stored then
    // A document's own recalculation of a header field.
    void recompute(const QString &field, const QVariant &value) { setHeaderQuietly(field, value); }

protected:
    // Fills a new line from a goods record: SPMC, SL 1, DJ and JE from LSJ; the first three are
    // set quietly and only JE goes through setValue.
    void startLineFromGoods(int row, const QSqlRecord &goods) override
    {
        if (goods.value(QStringLiteral("BM")).toString() == refusedGoods) {
            Messages::information(QStringLiteral("您输入的编码不存！"));
            // The refused line is removed inside the fill; refusedFillLeavesOtherLinesAlone checks
            // that quickEntry then reports NotFound with row -1.
            lines().removeLine(row);
            return;
        }
        // The base fill runs first and leaves SPBM set, which the tests read back and applyEffects
        // uses.
        DocumentRecord::startLineFromGoods(row, goods);
        lines().setValueQuietly(row, QStringLiteral("SPMC"), goods.value(QStringLiteral("MC")));
        lines().setValueQuietly(row, QStringLiteral("SL"), 1.0);
        lines().setValueQuietly(row, QStringLiteral("DJ"), goods.value(QStringLiteral("LSJ")));
        lines().setValue(row, QStringLiteral("JE"), goods.value(QStringLiteral("LSJ")));
    }
    // Approval subtracts each line's SL from the stock of its SPBM; cancellation, with the factor
    // −1, adds it back. One line of 3 takes goods 0001 from 10 to 7 and back to 10.
    void applyEffects(Database &db, bool approve) override
    {
        for (int i = 0; i < lines().count(); ++i) {
            db.execute(QStringLiteral("update KC_KCDTB set KCSL = KCSL - ? where SPBM=?"),
                       {(approve ? 1 : -1) * Database::toNumber(lines().value(i, QStringLiteral("SL"))),
                        lines().value(i, QStringLiteral("SPBM"))});
        }
        // Thrown after the updates, so a test that sees stock unchanged proves the caller rolled
        // them back.
        if (failEffects)
            throw DbError(QStringLiteral("库存不足"));
    }
    // Records the SH the header table holds when the step runs, so afterSteps reading 'T' then 'F'
    // shows the step ran after each commit.
    void afterApproval(bool) override
    {
        afterSteps << dm().db()
                          .scalar(QStringLiteral("select SH from %1 where ID=?").arg(kind().headerTable), {number()})
                          .toString();
        // A failing step here lets a test check that the approval stands anyway.
        if (!afterStepFailure.isEmpty())
            throw DbError(afterStepFailure);
    }
};

// A stored document of `type` as another desk left it: header (with its partner when the kind has
// one) and, when `lineField` is given, one line with that field filled.
void storeDocument(const Database &db, const QString &type, const QString &number, const QString &sh,
                   const QString &lineField)
{
    // The kind is dereferenced unchecked; type must name a known kind.
    const DocumentKind *kind = DocumentKinds::find(type);
    QStringList columns{QStringLiteral("ID"), QStringLiteral("RQ")};
    QVariantList values{number, QStringLiteral("2024-01-01 00:00:00")};
    // SH only for kinds with approval, partner code and name only for kinds that have them, so the
    // insert matches the kind's header.
    if (kind->hasApproval) {
        columns << QStringLiteral("SH");
        values << sh;
    }
    if (!kind->partnerCodeField.isEmpty()) {
        columns << kind->partnerCodeField << kind->partnerNameField;
        values << QStringLiteral("001") << QStringLiteral("王五");
    }
    // One ? per column, e.g. 'ID,RQ,SH' with '?,?,?'.
    const QStringList marks(columns.size(), QStringLiteral("?"));
    db.execute(QStringLiteral("insert into %1 (%2) values (%3)")
                   .arg(kind->headerTable, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
               values);
    // The line row holds only ID and lineField set to '0001'.
    if (!lineField.isEmpty())
        db.execute(QStringLiteral("insert into %1 (ID, %2) values (?, '0001')").arg(kind->lineTable, lineField),
                   {number});
}

// Start of every failed-save message; the reason is appended, e.g. SaveFailed + ChangedElsewhere.
const QString SaveFailed = QStringLiteral("保存失败！");
// The reason a save gives when the stored document changed under it or its number is taken.
const QString ChangedElsewhere = QStringLiteral("单据已被其他用户修改，请重新打开单据！");

} // namespace

// init builds a fresh TestHome at 2024-03-05 09:05:07 with login 853, so the first number drawn is
// 2024030585300001.
class TestDocumentRecord : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;

    // KCSL of the goods code as a double, read back after approvals and cancellations.
    double stock(const QString &code)
    {
        return m_home->dm().db().scalar(QStringLiteral("select KCSL from KC_KCDTB where SPBM=?"), {code}).toDouble();
    }
    // Meets the customer check with the walk-in code 999 and a name; the check needs both fields.
    void fillCustomer(DocumentRecord &doc)
    {
        doc.setHeader(QStringLiteral("KHBM"), QStringLiteral("999"));
        doc.setHeader(QStringLiteral("KHMC"), QStringLiteral("零售客户"));
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        Clock::set(QDateTime(QDate(2024, 3, 5), QTime(9, 5, 7)));
        m_home->loginAs(QStringLiteral("853"));
        const Database &db = m_home->dm().db();
        // Three goods with LSJ 3.5, 6 and 80; their JP codes NN, MB and NF are what the tests type
        // into quickEntry.
        db.execute(QStringLiteral("insert into BM_SP (BM, MC, TXM, JP, LSJ) values ('0001', '牛奶', '6901234567892', 'NN', 3.5)"));
        db.execute(QStringLiteral("insert into BM_SP (BM, MC, TXM, JP, LSJ) values ('0002', '面包', '6901234567908', 'MB', 6)"));
        db.execute(QStringLiteral("insert into BM_SP (BM, MC, TXM, JP, LSJ) values ('0003', '奶粉', '6901234567915', 'NF', 80)"));
        // Stock of 10 for 0001 and 0002 only; 0003 has no stock row.
        db.execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, KCSL, KCJE, CBJJ) values ('0001', '', 10, 30, 3)"));
        db.execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, KCSL, KCJE, CBJJ) values ('0002', '', 10, 50, 5)"));
    }
    void cleanup() { m_home.reset(); }

    void lifeCycle()
    {
        ScriptedResponder responder;
        StockDocument doc(m_home->dm());
        // newDocument draws the date, 853 and serial 00001.
        QVERIFY(doc.newDocument());
        QCOMPARE(doc.number(), QStringLiteral("2024030585300001"));
        QVERIFY(doc.isNewNumber());
        QVERIFY(!doc.isModified()); // an untouched new document closes quietly
        QCOMPARE(doc.header(QStringLiteral("RQ")).toDate(), QDate(2024, 3, 5));
        // JBR and ZDR default to the logged-in user's MC.
        QCOMPARE(doc.header(QStringLiteral("JBR")).toString(), QStringLiteral("系统管理员"));
        QCOMPARE(doc.header(QStringLiteral("ZDR")).toString(), QStringLiteral("系统管理员"));

        // Checks come before anything is written.
        QVERIFY(!doc.save());
        // The customer check comes before the lines check: with neither filled, the customer
        // message is the one shown.
        QCOMPARE(responder.lastText(), QStringLiteral("请输入客户编码和姓名!"));
        fillCustomer(doc);
        QVERIFY(!doc.save());
        QCOMPARE(responder.lastText(), QStringLiteral("请先选择商品！"));

        // -1 means no current line; NN adds goods 0001 at row 0 and marks the document modified.
        QCOMPARE(doc.quickEntry(QStringLiteral("NN"), -1).outcome, DocumentRecord::EntryOutcome::LineAdded);
        QVERIFY(doc.isModified());
        // The line's SL is 1 and 3 is within 100, so 3 sets SL instead of searching goods; ZSL,
        // the header's sum of SL, becomes 3.
        QCOMPARE(doc.quickEntry(QStringLiteral("3"), 0).outcome, DocumentRecord::EntryOutcome::QuantitySet);
        QCOMPARE(doc.header(QStringLiteral("ZSL")).toDouble(), 3.0);
        QVERIFY(doc.save());
        QVERIFY(!doc.isModified());
        QVERIFY(!doc.isNewNumber());
        // A successful save raises 853's XSD counter in GG_XZ to 1 and stores SH 'F'.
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
        // Approval takes the 3 units out, 10 − 3 = 7, and makes the lines read-only.
        QVERIFY(doc.setApproved(true));
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("审核通过成功！")});
        QCOMPARE(responder.messages().last().caption, QStringLiteral("提示："));
        QCOMPARE(stock(QStringLiteral("0001")), 7.0);
        QVERIFY(doc.isApproved());
        QVERIFY(doc.lines().isReadOnly());

        responder.clear();
        // An approved document refuses deletion with the kind's message, and the lines stay
        // stored.
        QVERIFY(!doc.remove());
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("当前单据已“审核”不能删除！")});
        QVERIFY(m_home->dm().db().exists(QStringLiteral("select 1 from XSD_MX")));

        responder.clear();
        // Cancelling puts the 3 units back.
        QVERIFY(doc.setApproved(false));
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("取消审核成功！")});
        QCOMPARE(stock(QStringLiteral("0001")), 10.0);

        // Deleting asks first; "否" (Enter, Esc) keeps header and lines.
        responder.clear();
        // The answer queued for the deletion question; No is also the button preselected.
        responder.enqueue(Messages::Answer::No);
        QVERIFY(!doc.remove());
        QCOMPARE(responder.messages().size(), 1);
        QCOMPARE(responder.messages().first().buttons, Messages::Buttons::YesNo);
        QCOMPARE(responder.messages().first().preselected, Messages::Answer::No);
        // The question names the number about to be deleted.
        QVERIFY(responder.lastText().contains(doc.number()));
        QVERIFY(m_home->dm().db().exists(QStringLiteral("select 1 from XSD_ZB")));
        QVERIFY(m_home->dm().db().exists(QStringLiteral("select 1 from XSD_MX")));

        responder.clear();
        responder.enqueue(Messages::Answer::Yes);
        // Yes deletes header and lines; two messages, the question and the success, and the number
        // is cleared.
        QVERIFY(doc.remove());
        QCOMPARE(responder.texts().size(), 2);
        QCOMPARE(responder.lastText(), QStringLiteral("删除成功!"));
        QVERIFY(!m_home->dm().db().exists(QStringLiteral("select 1 from XSD_ZB")));
        QVERIFY(!m_home->dm().db().exists(QStringLiteral("select 1 from XSD_MX")));
        QCOMPARE(doc.number(), QString());
    }

    void failedSaveKeepsEveryLine()
    {
        ScriptedResponder responder;
        StockDocument doc(m_home->dm());
        doc.load(QStringLiteral("2024030585300001")); // typed, not drawn
        fillCustomer(doc);
        // Two lines: NN first, then MB inserted before it.
        doc.quickEntry(QStringLiteral("NN"), -1);
        doc.quickEntry(QStringLiteral("MB"), 0);
        // Another desk saves the same number first.
        m_home->dm().db().execute(QStringLiteral("insert into XSD_ZB (ID, SH) values (?, 'F')"), {doc.number()});
        QVERIFY(!doc.save());
        // A loaded number is never drawn again, so the taken number ends the save with
        // ChangedElsewhere.
        QCOMPARE(responder.lastText(), SaveFailed + ChangedElsewhere);
        QCOMPARE(doc.number(), QStringLiteral("2024030585300001"));
        QCOMPARE(doc.lines().count(), 2);
        // Nothing about the document changed: same number, both lines, still new and modified, no
        // line rows stored and the counter at 0.
        QVERIFY(doc.isNewNumber());
        QVERIFY(doc.isModified());
        QVERIFY(!m_home->dm().db().exists(QStringLiteral("select 1 from XSD_MX")));
        QCOMPARE(m_home->dm().db().scalar(QStringLiteral("select DJSL from GG_XZ where DJLX='XSD'")).toInt(), 0);
    }

    // The day's counter only keeps the numbering short: a counter that cannot be raised leaves
    // the save standing, and the next drawing passes over the number the document holds.
    void refusedCounterStillSavesTheDocument()
    {
        ScriptedResponder responder;
        const Database &db = m_home->dm().db();
        StockDocument doc(m_home->dm());
        QVERIFY(doc.newDocument());
        fillCustomer(doc);
        doc.quickEntry(QStringLiteral("NN"), -1);
        // Makes updates of GG_XZ fail with 'locked' until allow lifts it.
        TestFaults::refuse(db, QStringLiteral("no_counter"), QStringLiteral("GG_XZ"), QStringLiteral("update"),
                           QStringLiteral("locked"));
        // The save succeeds without a message although the counter update failed; DJSL stays 0.
        QVERIFY(doc.save());
        QVERIFY(responder.messages().isEmpty());
        QVERIFY(db.exists(QStringLiteral("select 1 from XSD_ZB where ID=?"), {doc.number()}));
        QCOMPARE(firstColumn(db, QStringLiteral("select SPBM from XSD_MX")), QStringList{"0001"});
        QCOMPARE(db.scalar(QStringLiteral("select DJSL from GG_XZ where DJLX='XSD'")).toInt(), 0);
        TestFaults::allow(db, QStringLiteral("no_counter"), QStringLiteral("GG_XZ"));
        StockDocument next(m_home->dm());
        QVERIFY(next.newDocument());
        // The counter still reads 0, yet the next draw passes over the stored 00001 and gives
        // 00002.
        QCOMPARE(next.number(), QStringLiteral("2024030585300002"));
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
        // 8e9 + 2e9 = 1e10 is refused, although each line on its own is accepted.
        doc.lines().setValue(0, QStringLiteral("JE"), 8000000000.0);
        doc.lines().setValue(1, QStringLiteral("JE"), 2000000000.0);
        QVERIFY(!doc.save());
        QCOMPARE(responder.lastText(), QStringLiteral("金额超出范围！"));
        QVERIFY(!m_home->dm().db().exists(QStringLiteral("select 1 from XSD_ZB")));
        // 8e9 − 2e9 = 6e9 is within range and is stored as ZJE.
        doc.lines().setValue(1, QStringLiteral("JE"), -2000000000.0);
        QVERIFY(doc.save());
        QCOMPARE(m_home->dm().db().scalar(QStringLiteral("select ZJE from XSD_ZB")).toDouble(), 6000000000.0);
    }

    // A header date box that shows no date hands over an invalid date: neither the save nor an
    // approval or a cancellation (which write the header too) stores the date it held before.
    void dateShownAsNoneIsNotSaved_data()
    {
        // step names the operation tried with an empty date.
        QTest::addColumn<QString>("step");
        QTest::newRow("save") << "save";
        QTest::newRow("approval") << "approve";
        QTest::newRow("cancellation") << "cancel";
    }
    void dateShownAsNoneIsNotSaved()
    {
        QFETCH(QString, step);
        ScriptedResponder responder;
        StockDocument doc(m_home->dm());
        QVERIFY(doc.newDocument());
        fillCustomer(doc);
        doc.quickEntry(QStringLiteral("NN"), -1);
        const Database &db = m_home->dm().db();
        // A cancellation needs an approved document first.
        if (step == QLatin1String("cancel"))
            QVERIFY(doc.setApproved(true));
        // setHeader accepts the invalid QDate(); the refusal comes only when the header would be
        // written.
        QVERIFY(doc.setHeader(QStringLiteral("RQ"), QDate()));
        responder.clear();
        // A text form of the whole database; the same text before and after shows the refused step
        // wrote nothing.
        const QString before = DatabaseText::read(db);
        QVERIFY(step == QLatin1String("save") ? !doc.save() : !doc.setApproved(step == QLatin1String("approve")));
        // Only the ending is compared, so whatever text precedes the date message does not matter.
        QCOMPARE(responder.texts().value(0).endsWith(QStringLiteral("请输入正确的日期！")), true);
        QCOMPARE(DatabaseText::read(db), before);
        QVERIFY(doc.setHeader(QStringLiteral("RQ"), QDate(2024, 3, 4)));
        // With a valid date the same step succeeds and stores 2024-03-04.
        QVERIFY(step == QLatin1String("save") ? doc.save() : doc.setApproved(step == QLatin1String("approve")));
        QCOMPARE(Database::toDate(db.scalar(QStringLiteral("select RQ from XSD_ZB"))), QDate(2024, 3, 4));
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
        // a stores 00001 for its header and its line.
        QVERIFY(a.save());
        // The second window's drawn number is drawn again at its save.
        QVERIFY(b.save());
        QCOMPARE(b.number(), QStringLiteral("2024030585300002"));
        // ID || SPBM joins each line's number and goods: 0001 under ...01, 0002 under ...02.
        QCOMPARE(firstColumn(m_home->dm().db(), QStringLiteral("select ID || SPBM from XSD_MX order by ID")),
                 (QStringList{"20240305853000010001", "20240305853000020002"}));
    }

    // A drawn number another till saved meanwhile (header, or only lines) is drawn again inside
    // the save: header and lines take the new number, the counter confirms it and the window
    // hears of it. A number typed or stepped to keeps the refusal.
    void takenNumberIsDrawnAgain_data()
    {
        // typed means the number was loaded rather than drawn; takenBy is the table where another
        // till stored it; saved is the number expected after the save, empty when the save must
        // fail.
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("takenBy");
        QTest::addColumn<QString>("saved");
        QTest::newRow("drawn, header taken") << false << "XSD_ZB" << "2024030585300003";
        QTest::newRow("drawn, lines taken") << false << "XSD_MX" << "2024030585300003";
        QTest::newRow("typed, header taken") << true << "XSD_ZB" << QString();
        QTest::newRow("typed, lines taken") << true << "XSD_MX" << QString();
    }
    void takenNumberIsDrawnAgain()
    {
        QFETCH(bool, typed);
        QFETCH(QString, takenBy);
        QFETCH(QString, saved);
        ScriptedResponder responder;
        const Database &db = m_home->dm().db();
        StockDocument doc(m_home->dm());
        QVERIFY(doc.newDocument());
        const QString first = doc.number();
        // Loading the drawn number makes it count as typed.
        if (typed)
            doc.load(first);
        // numberChanged tells the window of a new number; it must fire once on a redraw and never
        // on a refusal.
        QSignalSpy renumbered(&doc, &DocumentRecord::numberChanged);
        fillCustomer(doc);
        doc.quickEntry(QStringLiteral("NN"), -1);
        // Another till took this number and the next one.
        for (const QString &n : {first, QStringLiteral("2024030585300002")})
            db.execute(QStringLiteral("insert into %1 (ID) values (?)").arg(takenBy), {n});
        // Typed numbers keep the refusal: the save fails, and the number, the signal count and the
        // counter are unchanged.
        if (saved.isEmpty()) {
            QVERIFY(!doc.save());
            QCOMPARE(responder.lastText(), SaveFailed + ChangedElsewhere);
            QCOMPARE(doc.number(), first);
            QCOMPARE(renumbered.count(), 0);
            QCOMPARE(db.scalar(QStringLiteral("select DJSL from GG_XZ where DJLX='XSD'")).toInt(), 0);
            return;
        }
        // Drawn: 00001 and 00002 are taken, so the redraw gives 00003; header, line, stored rows
        // and the signal all carry it, and DJSL becomes 3.
        QVERIFY(doc.save());
        QCOMPARE(responder.texts(), QStringList());
        QCOMPARE(doc.number(), saved);
        QCOMPARE(doc.header(QStringLiteral("ID")).toString(), saved);
        QCOMPARE(doc.lines().value(0, QStringLiteral("ID")).toString(), saved);
        QCOMPARE(renumbered.count(), 1);
        QCOMPARE(renumbered.first().first().toString(), saved);
        QCOMPARE(firstColumn(db, QStringLiteral("select ID from XSD_MX where SPBM='0001'")), QStringList{saved});
        QVERIFY(db.exists(QStringLiteral("select 1 from XSD_ZB where ID=? and KHBM='999'"), {saved}));
        QCOMPARE(db.scalar(QStringLiteral("select DJSL from GG_XZ where DJLX='XSD'")).toInt(), 3);
        // Approving it afterwards goes on under the new number.
        QVERIFY(doc.setApproved(true));
        QCOMPARE(db.scalar(QStringLiteral("select SH from XSD_ZB where ID=?"), {saved}).toString(), QStringLiteral("T"));
    }

    // A save that fails after drawing again leaves nothing behind and the window on its number.
    void failedSaveAfterDrawingAgainKeepsTheNumber()
    {
        ScriptedResponder responder;
        const Database &db = m_home->dm().db();
        StockDocument doc(m_home->dm());
        QVERIFY(doc.newDocument());
        const QString first = doc.number();
        fillCustomer(doc);
        doc.quickEntry(QStringLiteral("NN"), -1);
        // Only a header takes the first number, so the save has to draw again.
        db.execute(QStringLiteral("insert into XSD_ZB (ID) values (?)"), {first});
        // Every line insert into XSD_MX fails, so the save fails after it has drawn again.
        TestFaults::refuse(db, QStringLiteral("no_lines"), QStringLiteral("XSD_MX"), QStringLiteral("insert"),
                           QStringLiteral("磁盘已满"));
        QSignalSpy renumbered(&doc, &DocumentRecord::numberChanged);
        QVERIFY(!doc.save());
        QCOMPARE(responder.lastText(), SaveFailed + QStringLiteral("磁盘已满"));
        // The whole save is rolled back: number and line ID stay on first, no signal, one header
        // row (the blocking one), counter 0.
        QCOMPARE(doc.number(), first);
        QCOMPARE(doc.lines().value(0, QStringLiteral("ID")).toString(), first);
        QCOMPARE(renumbered.count(), 0);
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from XSD_ZB")).toInt(), 1);
        QCOMPARE(db.scalar(QStringLiteral("select DJSL from GG_XZ where DJLX='XSD'")).toInt(), 0);
        // Once the fault is gone the same save draws again and goes through.
        TestFaults::allow(db, QStringLiteral("no_lines"), QStringLiteral("XSD_MX"));
        // First is still taken, so this save draws 00002.
        QVERIFY(doc.save());
        QCOMPARE(doc.number(), QStringLiteral("2024030585300002"));
    }

    // A document or goods that cannot be read is a failure with the database's reason: not a
    // document shown half loaded, not an unknown code.
    void failedReadsSayWhy()
    {
        ScriptedResponder responder;
        StockDocument stored(m_home->dm());
        QVERIFY(stored.newDocument());
        fillCustomer(stored);
        stored.quickEntry(QStringLiteral("NN"), -1);
        QVERIFY(stored.save());

        StockDocument doc(m_home->dm());
        responder.clear();
        {
            // Reads of XSD_ZB fail within this block only.
            TestFaults::FailedReads broken(QStringLiteral("XSD_ZB"), QStringLiteral("磁盘I/O错误"));
            // load returns false and leaves nothing open: no number and no lines.
            QVERIFY(!doc.load(stored.number()));
        }
        // The database's reason follows the read-failure text.
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("读取数据失败！磁盘I/O错误")});
        QVERIFY(!doc.isOpen());
        QVERIFY(doc.number().isEmpty());
        QVERIFY(doc.lines().isEmpty());

        // Outside the block the same load succeeds.
        QVERIFY(doc.load(stored.number()));
        responder.clear();
        {
            TestFaults::FailedReads broken(QStringLiteral("BM_SP"), QStringLiteral("磁盘I/O错误"));
            // A failed goods read reports NotFound after the read-failure message, not the
            // unknown-code one, and adds no line.
            QCOMPARE(doc.quickEntry(QStringLiteral("MB"), 0).outcome, DocumentRecord::EntryOutcome::NotFound);
        }
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("读取数据失败！磁盘I/O错误")});
        QCOMPARE(doc.lines().count(), 1);
    }

    // A failed save names its reason, also the save an approval starts with: another program
    // approved the document, or holds the database past the wait.
    void failedSaveSaysWhy_data()
    {
        // cause 'approved' has another connection set SH 'T'; 'lock' has it keep a transaction
        // open. approving tries the save that setApproved starts with.
        QTest::addColumn<QString>("cause");
        QTest::addColumn<bool>("approving");
        QTest::addColumn<QString>("reason");
        QTest::newRow("approved elsewhere, save") << "approved" << false << ChangedElsewhere;
        QTest::newRow("approved elsewhere, approval") << "approved" << true << ChangedElsewhere;
        QTest::newRow("held lock, save") << "lock" << false << Database::busyText();
        QTest::newRow("held lock, approval") << "lock" << true << Database::busyText();
    }
    void failedSaveSaysWhy()
    {
        QFETCH(QString, cause);
        QFETCH(bool, approving);
        QFETCH(QString, reason);
        ScriptedResponder responder;
        const Database &db = m_home->dm().db();
        StockDocument doc(m_home->dm());
        QVERIFY(doc.newDocument());
        fillCustomer(doc);
        doc.quickEntry(QStringLiteral("NN"), -1);
        QVERIFY(doc.save());
        // An unsaved header change that the failed save must not store.
        doc.setHeader(QStringLiteral("BZ"), QStringLiteral("改过"));
        // A second connection on the same database plays the other program.
        Database other(QStringLiteral("other-program"));
        QVERIFY(m_home->openDatabase(other));
        std::unique_ptr<Transaction> held;
        if (cause == QLatin1String("approved"))
            other.execute(QStringLiteral("update XSD_ZB set SH='T'"));
        else
            held = std::make_unique<Transaction>(other);
        responder.clear();
        // The failure message is compared only once held is released.
        QVERIFY(!(approving ? doc.setApproved(true) : doc.save()));
        held.reset(); // messages wait while any transaction of this program is open
        QCOMPARE(responder.texts(), QStringList{SaveFailed + reason});
        // No stock moved and the BZ change was not stored, while the document keeps it.
        QCOMPARE(stock(QStringLiteral("0001")), 10.0);
        QVERIFY(!db.exists(QStringLiteral("select 1 from XSD_ZB where BZ='改过'")));
        QVERIFY(doc.isModified()); // the form stays on the document as it is
        QCOMPARE(doc.header(QStringLiteral("BZ")).toString(), QStringLiteral("改过"));
    }

    void staleWindowCannotUndoAnApproval()
    {
        ScriptedResponder responder;
        StockDocument a(m_home->dm());
        QVERIFY(a.newDocument());
        fillCustomer(a);
        a.quickEntry(QStringLiteral("NN"), -1);
        QVERIFY(a.save());

        // stale loads before the approval, so it still sees SH 'F'.
        StockDocument stale(m_home->dm());
        stale.load(a.number());
        QVERIFY(!stale.isApproved());

        QVERIFY(a.setApproved(true));
        // One unit of 0001 out: 10 → 9.
        QCOMPARE(stock(QStringLiteral("0001")), 9.0);

        responder.clear();
        // The stored SH no longer matches what stale loaded, so its save is refused and SH stays
        // 'T'.
        QVERIFY(!stale.save());
        QCOMPARE(responder.lastText(), SaveFailed + ChangedElsewhere);
        QCOMPARE(m_home->dm().db().scalar(QStringLiteral("select SH from XSD_ZB")).toString(), QStringLiteral("T"));

        responder.clear();
        QVERIFY(!stale.setApproved(true)); // its save fails first: nothing is posted twice
        // Stock stays at 9.
        QCOMPARE(stock(QStringLiteral("0001")), 9.0);

        responder.clear();
        // remove looks at the stored approval and refuses with the approved message.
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
        // applyEffects throws after updating both stock rows.
        doc.failEffects = true;
        QVERIFY(!doc.setApproved(true));
        // The failure text plus the thrown reason, shown as a warning.
        QCOMPARE(responder.lastText(), QStringLiteral("审核通过失败！库存不足"));
        QCOMPARE(responder.messages().last().icon, Messages::Icon::Warning);
        // Both rows back at 10 and SH still 'F': every update was rolled back.
        QCOMPARE(stock(QStringLiteral("0001")), 10.0);
        QCOMPARE(stock(QStringLiteral("0002")), 10.0);
        QCOMPARE(m_home->dm().db().scalar(QStringLiteral("select SH from XSD_ZB")).toString(), QStringLiteral("F"));
        QVERIFY(!doc.isApproved());
    }

    void cancelNeedsRightTwelve()
    {
        ScriptedResponder responder;
        const Database &db = m_home->dm().db();
        // Employee 101's QXQT is 'QX-1011', which does not give QX-12.
        db.execute(QStringLiteral("insert into BM_YG (BM, MC, DLMC, QXQT) values ('101', '张三', 'zs', 'QX-1011')"));
        m_home->loginAs(QStringLiteral("101"));
        StockDocument doc(m_home->dm());
        QVERIFY(doc.newDocument());
        fillCustomer(doc);
        doc.quickEntry(QStringLiteral("NN"), -1);
        // Approval itself is allowed to 101.
        QVERIFY(doc.setApproved(true));
        responder.clear();
        QVERIFY(!doc.setApproved(false));
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("您没有权限取消审核，请联系管理员！")});
        // SH stays 'T' after the refusal.
        QCOMPARE(db.scalar(QStringLiteral("select SH from XSD_ZB")).toString(), QStringLiteral("T"));
        // The right is read at that moment, not at login.
        db.execute(QStringLiteral("update BM_YG set QXQT='QX-12' where BM='101'"));
        QVERIFY(doc.setApproved(false));
    }

    void quickEntryRules_data()
    {
        // hasLine and quantity describe the current line; setsQuantity is whether text becomes
        // that line's quantity rather than a code to search.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hasLine");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<bool>("setsQuantity");
        // A number becomes a quantity only with a current line at quantity 1 and a value no
        // greater than 100: 0.5, 10.05 and 100 pass; 100.5, 101, 150 and an 18-digit label are
        // codes.
        QTest::newRow("3 on quantity 1") << "3" << true << 1.0 << true;
        QTest::newRow("100") << "100" << true << 1.0 << true;
        QTest::newRow("0.5") << "0.5" << true << 1.0 << true;
        QTest::newRow("10.05") << "10.05" << true << 1.0 << true;
        QTest::newRow("100.5 is a code") << "100.5" << true << 1.0 << false;
        QTest::newRow("101 is a code") << "101" << true << 1.0 << false;
        QTest::newRow("150 is a code") << "150" << true << 1.0 << false;
        QTest::newRow("an 18-digit scale label is a code") << "221234500500019999" << true << 1.0 << false;
        QTest::newRow("current quantity 2") << "3" << true << 2.0 << false;
        QTest::newRow("no lines yet") << "3" << false << 0.0 << false;
        QTest::newRow("letters") << "NN" << true << 1.0 << false;
        // Full-width digits count as digits: １２ is 12, while １０１ is 101 and therefore a code.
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
        // Before newDocument nothing is open, so the entry is ignored.
        QCOMPARE(doc.quickEntry(QStringLiteral("NN"), -1).outcome, DocumentRecord::EntryOutcome::Ignored);
        QVERIFY(doc.newDocument());
        const auto several = doc.quickEntry(QStringLiteral("N"), -1); // NN and NF
        // Several matches come back for a chooser and add no line.
        QCOMPARE(several.outcome, DocumentRecord::EntryOutcome::Chooser);
        QCOMPARE(several.matches.size(), 2);
        QCOMPARE(doc.lines().count(), 0);
        const auto none = doc.quickEntry(QStringLiteral("zzz"), -1);
        QCOMPARE(none.outcome, DocumentRecord::EntryOutcome::NotFound);
        // Nothing matching gives NotFound together with a message.
        QCOMPARE(responder.lastText(), QStringLiteral("您输入的编码不存在！"));
        // Barcode and code are searched too, and new lines go before the current one.
        QCOMPARE(doc.quickEntry(QStringLiteral("6901234567892"), -1).row, 0);
        // Inserted at current row 0, so 0002 takes row 0 and 0001 moves to row 1.
        QCOMPARE(doc.quickEntry(QStringLiteral("6901234567908"), 0).row, 0);
        QCOMPARE(doc.lines().value(0, QStringLiteral("SPBM")).toString(), QStringLiteral("0002"));
        QCOMPARE(doc.lines().value(1, QStringLiteral("SPBM")).toString(), QStringLiteral("0001"));
        // Filters ignore letter case.
        QCOMPARE(doc.quickEntry(QStringLiteral("mb"), 1).outcome, DocumentRecord::EntryOutcome::LineAdded);
        // Lower-case mb finds MB and goes in at row 1.
        QCOMPARE(doc.lines().value(1, QStringLiteral("SPBM")).toString(), QStringLiteral("0002"));
        // A quantity typed with full-width digits.
        QCOMPARE(doc.quickEntry(QStringLiteral("２．５"), 1).outcome, DocumentRecord::EntryOutcome::QuantitySet);
        // Row 1 had SL 1 and 2.5 is within 100, so its SL becomes 2.5.
        QCOMPARE(doc.lines().value(1, QStringLiteral("SL")).toDouble(), 2.5);
    }

    // LIKE wildcards typed into the entry box are plain characters, not "any goods".
    void wildcardsInTheEntryAreLiteral_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found");
        // With '_' as a wildcard, 'A_' would match both A_1 and AB1 and open a chooser; only A_1
        // matches. '%' and '\' match no goods.
        QTest::newRow("underscore") << "_" << "A_1";
        QTest::newRow("percent") << "%" << "";
        QTest::newRow("backslash") << "\\" << "";
        QTest::newRow("underscore in a code") << "A_" << "A_1";
    }
    void wildcardsInTheEntryAreLiteral()
    {
        QFETCH(QString, text);
        QFETCH(QString, found);
        ScriptedResponder responder;
        // AB1 differs from A_1 only where the underscore is.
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
        // Each entry goes before the current row, so the rows end as 0002, 0003, 0001.
        doc.quickEntry(QStringLiteral("NN"), -1);
        doc.quickEntry(QStringLiteral("MB"), 0);
        doc.quickEntry(QStringLiteral("NF"), 1);
        QVERIFY(doc.save());
        // Removing row 0 leaves 0003, 0001 and makes the document modified.
        doc.lines().removeLine(0);
        QVERIFY(doc.isModified());
        QVERIFY(doc.save());
        StockDocument again(m_home->dm());
        again.load(doc.number());
        // The reload shows 0003 then 0001, and ZJE 80 + 3.5 = 83.5.
        QCOMPARE(again.lines().count(), 2);
        QCOMPARE(again.lines().value(0, QStringLiteral("SPBM")).toString(), QStringLiteral("0003"));
        QCOMPARE(again.lines().value(1, QStringLiteral("SPBM")).toString(), QStringLiteral("0001"));
        QCOMPARE(again.header(QStringLiteral("ZJE")).toDouble(), 83.5);
    }

    void headerWithoutLinesLoadsAsNew()
    {
        // A header row with no lines at all.
        m_home->dm().db().execute(QStringLiteral("insert into XSD_ZB (ID, RQ, SH) values ('2024010185300007', '2024-01-01 00:00:00', 'F')"));
        StockDocument doc(m_home->dm());
        doc.load(QStringLiteral("2024010185300007"));
        // Loaded as a new number: RQ takes the clock's 2024-03-05, not the stored date.
        QVERIFY(doc.isNewNumber());
        QCOMPARE(doc.header(QStringLiteral("RQ")).toDate(), QDate(2024, 3, 5));
    }

    void saveChecksFollowTheKind_data()
    {
        // codeField and nameField are header fields set to 001 and 王五; lineField is filled in one
        // new line; expected is the last message, empty when the save succeeds.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("codeField");
        QTest::addColumn<QString>("nameField");
        QTest::addColumn<QString>("lineField");
        QTest::addColumn<QString>("expected"); // empty: saved
        const QString customerText = QStringLiteral("请输入客户编码和姓名!");
        // The customer message also covers a purchase missing its supplier name and a payment with
        // no supplier; stocktake has no partner check; receipts and payments ask for documents
        // when there are no lines.
        QTest::newRow("sales without customer") << "XSD" << "" << "" << "SPBM" << customerText;
        QTest::newRow("sales without lines") << "XSD" << "KHBM" << "KHMC" << "" << "请先选择商品！";
        QTest::newRow("purchase with supplier") << "RKD" << "GHSBM" << "GHSMC" << "SPBM" << "";
        QTest::newRow("purchase with supplier code only") << "RKD" << "GHSBM" << "" << "SPBM" << customerText;
        QTest::newRow("purchase return with supplier") << "THD" << "GHSBM" << "GHSMC" << "SPBM" << "";
        QTest::newRow("stocktake") << "PDD" << "" << "" << "SPBM" << "";
        QTest::newRow("stocktake without lines") << "PDD" << "" << "" << "" << "请先选择您要盘点的商品！";
        QTest::newRow("receipt without lines") << "SKD" << "KHBM" << "KHMC" << "" << "请先选择单据！";
        QTest::newRow("payment without supplier") << "FKD" << "" << "" << "DJ_ID" << customerText;
        QTest::newRow("payment without lines") << "FKD" << "GHSBM" << "GHSMC" << "" << "请先选择单据！";
        QTest::newRow("payment") << "FKD" << "GHSBM" << "GHSMC" << "DJ_ID" << "";
    }
    void saveChecksFollowTheKind()
    {
        QFETCH(QString, type);
        QFETCH(QString, codeField);
        QFETCH(QString, nameField);
        QFETCH(QString, lineField);
        QFETCH(QString, expected);
        ScriptedResponder responder;
        DocumentRecord doc(m_home->dm(), *DocumentKinds::find(type));
        QVERIFY(doc.newDocument());
        if (!codeField.isEmpty())
            QVERIFY(doc.setHeader(codeField, QStringLiteral("001")));
        if (!nameField.isEmpty())
            QVERIFY(doc.setHeader(nameField, QStringLiteral("王五")));
        if (!lineField.isEmpty())
            QVERIFY(doc.lines().setValue(doc.lines().insertLine(0), lineField, QStringLiteral("0001")));
        // Saved exactly when no message is expected, and the header row exists exactly then.
        QCOMPARE(doc.save(), expected.isEmpty());
        QCOMPARE(responder.lastText(), expected);
        QCOMPARE(m_home->dm().db().exists(QStringLiteral("select 1 from %1").arg(doc.kind().headerTable)),
                 expected.isEmpty());
    }

    void storedDocumentsLoadAsStored_data()
    {
        // isNew is whether load treats the number as new: a receipt header without lines loads as
        // new, a recharge header alone loads as stored.
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("header");
        QTest::addColumn<QString>("lineField");
        QTest::addColumn<bool>("isNew");
        QTest::newRow("sales with goods") << "XSD" << true << "SPBM" << false;
        QTest::newRow("receipt with a settled document") << "SKD" << true << "DJ_ID" << false;
        QTest::newRow("payment with a settled document") << "FKD" << true << "DJ_ID" << false;
        QTest::newRow("receipt header only") << "SKD" << true << "" << true;
        QTest::newRow("recharge header") << "CZD" << true << "" << false;
        QTest::newRow("recharge not stored") << "CZD" << false << "" << true;
    }
    void storedDocumentsLoadAsStored()
    {
        QFETCH(QString, type);
        QFETCH(bool, header);
        QFETCH(QString, lineField);
        QFETCH(bool, isNew);
        ScriptedResponder responder;
        const QString number = QStringLiteral("2024010185300007");
        if (header)
            storeDocument(m_home->dm().db(), type, number, QStringLiteral("F"), lineField);
        DocumentRecord doc(m_home->dm(), *DocumentKinds::find(type));
        doc.load(number);
        QCOMPARE(doc.isNewNumber(), isNew);
        // A new number takes today's date; a stored one keeps 2024-01-01.
        QCOMPARE(doc.header(QStringLiteral("RQ")).toDate(), isNew ? QDate(2024, 3, 5) : QDate(2024, 1, 1));
        if (!isNew) {
            // Saving a stored one keeps its date.
            QVERIFY(doc.save());
            QCOMPARE(doc.header(QStringLiteral("RQ")).toDate(), QDate(2024, 1, 1));
        }
    }

    void approvedDocumentKeepsItsLinesAndLockedFields()
    {
        ScriptedResponder responder;
        const Database &db = m_home->dm().db();
        StockDocument doc(m_home->dm());
        QVERIFY(doc.newDocument());
        fillCustomer(doc);
        doc.quickEntry(QStringLiteral("NN"), -1);
        QVERIFY(doc.setApproved(true));

        DocumentLines &lines = doc.lines();
        // Once approved the lines refuse every change: setValue, setValueQuietly, setData,
        // insertLine (-1) and removeLine.
        QVERIFY(!lines.setValue(0, QStringLiteral("SL"), 5.0));
        QVERIFY(!lines.setValueQuietly(0, QStringLiteral("SL"), 5.0));
        QVERIFY(!lines.setData(lines.index(0, lines.columns().indexOf(QStringLiteral("SL"))), 5.0));
        QCOMPARE(lines.insertLine(0), -1);
        QVERIFY(!lines.removeLine(0));
        QCOMPARE(lines.count(), 1);
        QCOMPARE(lines.value(0, QStringLiteral("SL")).toDouble(), 1.0);
        // quickEntry is ignored too.
        QCOMPARE(doc.quickEntry(QStringLiteral("MB"), 0).outcome, DocumentRecord::EntryOutcome::Ignored);

        // Partner fields are locked; BZ, JBR and RQ stay editable.
        QVERIFY(!doc.setHeader(QStringLiteral("KHMC"), QStringLiteral("别人")));
        QVERIFY(!doc.assignHeader(QStringLiteral("KHBM"), QStringLiteral("002")));
        QCOMPARE(doc.header(QStringLiteral("KHMC")).toString(), QStringLiteral("零售客户"));
        QVERIFY(doc.setHeader(QStringLiteral("BZ"), QStringLiteral("已对账")));
        QVERIFY(doc.setHeader(QStringLiteral("JBR"), QStringLiteral("张三")));
        QVERIFY(doc.setHeader(QStringLiteral("RQ"), QDate(2024, 3, 4)));
        // recompute writes ZJE 999 quietly; the save below stores 3.5, the line's JE.
        doc.recompute(QStringLiteral("ZJE"), 999.0);

        // Another desk notes something on the stored line: a save must not write the lines back.
        db.execute(QStringLiteral("update XSD_MX set BZ='外部'"));
        responder.clear();
        // The save succeeds quietly and writes only the editable header fields.
        QVERIFY(doc.save());
        QVERIFY(responder.messages().isEmpty());
        const QSqlRecord stored = db.rows(QStringLiteral("select * from XSD_ZB")).first();
        QCOMPARE(stored.value(QStringLiteral("BZ")).toString(), QStringLiteral("已对账"));
        QCOMPARE(stored.value(QStringLiteral("JBR")).toString(), QStringLiteral("张三"));
        QCOMPARE(Database::toDate(stored.value(QStringLiteral("RQ"))), QDate(2024, 3, 4));
        QCOMPARE(stored.value(QStringLiteral("KHMC")).toString(), QStringLiteral("零售客户"));
        QCOMPARE(stored.value(QStringLiteral("ZJE")).toDouble(), 3.5);
        QCOMPARE(stored.value(QStringLiteral("SH")).toString(), QStringLiteral("T"));
        // The line's BZ still holds what the other desk wrote.
        QCOMPARE(firstColumn(db, QStringLiteral("select BZ from XSD_MX")), QStringList{"外部"});

        // Cancelled, the document is editable again.
        QVERIFY(doc.setApproved(false));
        QVERIFY(lines.setValue(0, QStringLiteral("SL"), 2.0));
        QVERIFY(doc.setHeader(QStringLiteral("KHMC"), QStringLiteral("别人")));
    }

    void deleteRefusalFollowsTheKind_data()
    {
        // Each kind's refusal for a stored approved document; receipts and payments use their own
        // wording.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("lineField");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("sales") << "XSD" << "SPBM" << "当前单据已“审核”不能删除！";
        QTest::newRow("stocktake") << "PDD" << "SPBM" << "当前单据已“审核”不能删除！";
        QTest::newRow("receipt") << "SKD" << "DJ_ID" << "当前单据已“收款确认”不能删除！";
        QTest::newRow("payment") << "FKD" << "DJ_ID" << "当前单据已“收款确认”不能删除！";
    }
    void deleteRefusalFollowsTheKind()
    {
        QFETCH(QString, type);
        QFETCH(QString, lineField);
        QFETCH(QString, refusal);
        ScriptedResponder responder;
        const QString number = QStringLiteral("2024010185300007");
        storeDocument(m_home->dm().db(), type, number, QStringLiteral("T"), lineField);
        DocumentRecord doc(m_home->dm(), *DocumentKinds::find(type));
        doc.load(number);
        // The line rows remain after the refusal.
        QVERIFY(!doc.remove());
        QCOMPARE(responder.texts(), QStringList{refusal});
        QVERIFY(m_home->dm().db().exists(QStringLiteral("select 1 from %1").arg(doc.kind().lineTable)));
    }

    // The receipts' cancel saves nothing first, so it runs no save check either.
    void cancelSavesFirstByKind_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("lineField");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("sh");
        QTest::newRow("sales") << "XSD" << "SPBM" << "请输入客户编码和姓名!" << "T";
        QTest::newRow("receipt") << "SKD" << "DJ_ID" << "取消审核成功！" << "F";
        QTest::newRow("payment") << "FKD" << "DJ_ID" << "取消审核成功！" << "F";
    }
    void cancelSavesFirstByKind()
    {
        QFETCH(QString, type);
        QFETCH(QString, lineField);
        QFETCH(QString, message);
        QFETCH(QString, sh);
        ScriptedResponder responder;
        const Database &db = m_home->dm().db();
        const QString number = QStringLiteral("2024010185300007");
        storeDocument(db, type, number, QStringLiteral("T"), lineField);
        const DocumentKind *kind = DocumentKinds::find(type);
        // Partner name emptied, so any save check fails.
        db.execute(QStringLiteral("update %1 set %2=null").arg(kind->headerTable, kind->partnerNameField));
        DocumentRecord doc(m_home->dm(), *kind);
        doc.load(number);
        // Sales saves first and fails on the customer check, leaving SH 'T'; receipts and payments
        // cancel without saving and store 'F'.
        QCOMPARE(doc.setApproved(false), sh == QLatin1String("F"));
        QCOMPARE(responder.texts(), QStringList{message});
        QCOMPARE(db.scalar(QStringLiteral("select SH from %1").arg(kind->headerTable)).toString(), sh);
    }

    void approvalRefreshOrderFollowsTheKind_data()
    {
        QTest::addColumn<QString>("type");
        // How many messages had been shown when approvalStateChanged fired.
        QTest::addColumn<int>("messagesBeforeRefresh");
        QTest::newRow("sales: message, then refresh") << "XSD" << 1;
        QTest::newRow("sales return: refresh, then message") << "XTD" << 0;
        QTest::newRow("purchase: refresh, then message") << "RKD" << 0;
    }
    void approvalRefreshOrderFollowsTheKind()
    {
        QFETCH(QString, type);
        QFETCH(int, messagesBeforeRefresh);
        ScriptedResponder responder;
        StockDocument doc(m_home->dm(), type);
        QVERIFY(doc.newDocument());
        // The tested kind's own partner fields, so the save that approval starts with passes.
        doc.setHeader(doc.kind().partnerCodeField, QStringLiteral("001"));
        doc.setHeader(doc.kind().partnerNameField, QStringLiteral("王五"));
        doc.quickEntry(QStringLiteral("NN"), -1);
        QList<int> refreshes;
        // Each emit records the message count at that moment.
        connect(&doc, &DocumentRecord::approvalStateChanged, this, [&] { refreshes << responder.messages().size(); });
        for (const bool approve : {true, false}) {
            responder.clear();
            refreshes.clear();
            QVERIFY(doc.setApproved(approve));
            QCOMPARE(responder.texts(), QStringList{approve ? QStringLiteral("审核通过成功！") : QStringLiteral("取消审核成功！")});
            // One refresh per call, before or after its one message depending on the kind.
            QCOMPARE(refreshes, QList<int>{messagesBeforeRefresh});
        }
    }

    void failingAfterStepKeepsTheApproval()
    {
        ScriptedResponder responder;
        StockDocument doc(m_home->dm());
        QVERIFY(doc.newDocument());
        fillCustomer(doc);
        doc.quickEntry(QStringLiteral("NN"), -1);
        // The after step will throw this text.
        doc.afterStepFailure = QStringLiteral("打开钱箱失败！");
        QVERIFY(doc.setApproved(true));
        // The success message first, then the after step's text.
        QCOMPARE(responder.texts(), (QStringList{QStringLiteral("审核通过成功！"), QStringLiteral("打开钱箱失败！")}));
        QVERIFY(doc.isApproved());
        QCOMPARE(m_home->dm().db().scalar(QStringLiteral("select SH from XSD_ZB")).toString(), QStringLiteral("T"));
        // Stock moved and SH is 'T' despite the failure.
        QCOMPARE(stock(QStringLiteral("0001")), 9.0);

        responder.clear();
        QVERIFY(doc.setApproved(false));
        QCOMPARE(responder.texts(), (QStringList{QStringLiteral("取消审核成功！"), QStringLiteral("打开钱箱失败！")}));
        QCOMPARE(stock(QStringLiteral("0001")), 10.0);
        // The step ran after each commit.
        QCOMPARE(doc.afterSteps, (QStringList{QStringLiteral("T"), QStringLiteral("F")}));

        // A failed approval runs no after-step.
        doc.failEffects = true;
        // With failEffects the approval fails before any after step, so afterSteps stays at 2.
        QVERIFY(!doc.setApproved(true));
        QCOMPARE(doc.afterSteps.size(), 2);
    }

    void lineIdsFollowTheirLines()
    {
        // Lines on their own, with columns ID and SPBM.
        DocumentLines lines({QStringLiteral("ID"), QStringLiteral("SPBM")});
        lines.insertLine(0);
        lines.insertLine(1);
        const DocumentLines::LineId first = lines.lineId(0);
        const DocumentLines::LineId second = lines.lineId(1);
        // Ids are nonzero and distinct.
        QVERIFY(first != 0 && second != 0 && first != second);
        lines.insertLine(0); // above both
        // An insertion above shifts the rows, and rowOf follows each id.
        QCOMPARE(lines.rowOf(first), 1);
        QCOMPARE(lines.rowOf(second), 2);
        QVERIFY(lines.removeLine(1));
        // A removed line's id gives -1.
        QCOMPARE(lines.rowOf(first), -1);
        QCOMPARE(lines.rowOf(second), 1);
        // Reloaded lines are other lines.
        lines.reset({QSqlRecord()});
        QCOMPARE(lines.rowOf(second), -1);
        QVERIFY(lines.lineId(0) != 0);
        QCOMPARE(lines.lineId(1), DocumentLines::LineId(0));
    }

    void refusedFillLeavesOtherLinesAlone()
    {
        ScriptedResponder responder;
        StockDocument doc(m_home->dm());
        QVERIFY(doc.newDocument());
        QCOMPARE(doc.quickEntry(QStringLiteral("NN"), -1).outcome, DocumentRecord::EntryOutcome::LineAdded);
        // Goods 0002 will be refused by the fill.
        doc.refusedGoods = QStringLiteral("0002");
        const auto refused = doc.quickEntry(QStringLiteral("MB"), 0);
        QCOMPARE(refused.outcome, DocumentRecord::EntryOutcome::NotFound);
        // The refused line is gone: row -1, and only 0001 stays.
        QCOMPARE(refused.row, -1);
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("您输入的编码不存！")});
        QCOMPARE(doc.lines().count(), 1);
        QCOMPARE(doc.lines().value(0, QStringLiteral("SPBM")).toString(), QStringLiteral("0001"));
    }

    void userEdits_data()
    {
        // hasUserEdits is narrower than isModified: loading sets isModified but not hasUserEdits.
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("edited");
        QTest::newRow("stored document just loaded") << "load" << false;
        QTest::newRow("new document with its defaults") << "new" << false;
        QTest::newRow("line added") << "add line" << true;
        QTest::newRow("line changed") << "change line" << true;
        QTest::newRow("line removed") << "remove line" << true;
        QTest::newRow("header changed") << "change header" << true;
        QTest::newRow("header set to what it holds") << "same header" << false;
        // assignHeader changes a field without counting as a user edit.
        QTest::newRow("header set by the form's own rules") << "assign header" << false;
        QTest::newRow("saved after a change") << "save" << false;
        // Loading another number, here one never stored, drops the edits made before it.
        QTest::newRow("other number loaded after a change") << "reload" << false;
    }
    void userEdits()
    {
        QFETCH(QString, step);
        QFETCH(bool, edited);
        ScriptedResponder responder;
        StockDocument stored(m_home->dm());
        QVERIFY(stored.newDocument());
        fillCustomer(stored);
        stored.quickEntry(QStringLiteral("NN"), -1);
        QVERIFY(stored.save());

        StockDocument doc(m_home->dm());
        if (step == QLatin1String("new")) {
            QVERIFY(doc.newDocument());
        } else {
            doc.load(stored.number());
            QVERIFY(doc.isModified()); // loading counts as editing for the close question
        }
        if (step == QLatin1String("add line")) {
            doc.quickEntry(QStringLiteral("MB"), 0);
        } else if (step == QLatin1String("change line")) {
            doc.lines().setValue(0, QStringLiteral("SL"), 2.0);
        } else if (step == QLatin1String("remove line")) {
            doc.lines().removeLine(0);
        } else if (step == QLatin1String("change header")) {
            doc.setHeader(QStringLiteral("BZ"), QStringLiteral("送货上门"));
        } else if (step == QLatin1String("same header")) {
            // Sets KHMC to the value it already holds.
            doc.setHeader(QStringLiteral("KHMC"), QStringLiteral("零售客户"));
        } else if (step == QLatin1String("assign header")) {
            doc.assignHeader(QStringLiteral("BZ"), QStringLiteral("送货上门"));
        } else if (step == QLatin1String("save")) {
            doc.setHeader(QStringLiteral("BZ"), QStringLiteral("送货上门"));
            doc.lines().setValue(0, QStringLiteral("SL"), 2.0);
            QVERIFY(doc.save());
        } else if (step == QLatin1String("reload")) {
            doc.setHeader(QStringLiteral("BZ"), QStringLiteral("送货上门"));
            doc.lines().setValue(0, QStringLiteral("SL"), 2.0);
            doc.load(QStringLiteral("2024030585300009"));
        }
        QCOMPARE(doc.hasUserEdits(), edited);
    }

    void stepping_data()
    {
        // Steps the serial after date and 853: the long serial wraps 99999 → 00000, the short four
        // digits 0000 → 9999, both keeping the rest.
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("delta");
        QTest::addColumn<bool>("shortMode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("up") << "2024030585300001" << 1 << false << "2024030585300002";
        QTest::newRow("down to zero") << "2024030585300001" << -1 << false << "2024030585300000";
        QTest::newRow("up past 99999") << "2024030585399999" << 1 << false << "2024030585300000";
        // Short form: the date, then four digits.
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
        // stepNumber writes the result through out and returns true.
        QVERIFY(DocumentRecord::stepNumber(number, delta, shortMode, &out));
        QCOMPARE(out, expected);
    }
    void steppingRefusesLetters()
    {
        ScriptedResponder responder;
        QString out = QStringLiteral("unchanged");
        // A letter in the number: false, out untouched, one message.
        QVERIFY(!DocumentRecord::stepNumber(QStringLiteral("20240305853000A1"), 1, false, &out));
        QCOMPARE(out, QStringLiteral("unchanged"));
        QCOMPARE(responder.messages().size(), 1);
    }
};

// Runs without a GUI application; no test here shows a window.
QTEST_GUILESS_MAIN(TestDocumentRecord)
#include "tst_documentrecord.moc"
