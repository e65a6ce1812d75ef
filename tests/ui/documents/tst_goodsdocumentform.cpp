#include "core/clock.h"
#include "core/gridcolumn.h"
#include "core/ui/datagrid.h"
#include "rules/documents/documentrecord.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "ui/documents/goodsdocumentform.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolBar>

namespace {

class LinesDocument : public DocumentRecord
{
public:
    explicit LinesDocument(TDM_CS &dm)
        : DocumentRecord(dm, *DocumentKinds::find(QStringLiteral("XSD")))
    {
    }

protected:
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

class LinesForm : public GoodsDocumentForm
{
public:
    explicit LinesForm(TDM_CS &dm)
        : LinesForm(new LinesDocument(dm))
    {
    }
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

} // namespace

class TestGoodsDocumentForm : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;

    static void typeInto(QLineEdit *box, const QString &text)
    {
        box->setFocus();
        box->setText(text);
        QTest::keyClick(box, Qt::Key_Return);
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        Clock::set(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
        m_home->loginAs(QStringLiteral("853"));
        const Database &db = m_home->dm().db();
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
        typeInto(form.quickEntryBox(), QStringLiteral("6901234567892"));
        QCOMPARE(form.record().lines().count(), 1);
        QCOMPARE(form.quickEntryBox()->text(), QString());
        QVERIFY(form.quickEntryBox()->hasFocus());
        typeInto(form.quickEntryBox(), QStringLiteral("3"));
        QCOMPARE(form.record().lines().value(0, QStringLiteral("SL")).toDouble(), 3.0);
        typeInto(form.quickEntryBox(), QStringLiteral("mb"));
        QCOMPARE(form.record().lines().count(), 2);
        QCOMPARE(form.grid()->footerSum(1), 4.0);
        QVERIFY(responder.messages().isEmpty());
    }

    void newDocumentWithLinesAsksBeforeClosing()
    {
        ScriptedResponder responder;
        auto *form = new LinesForm(m_home->dm());
        form->show();
        form->action(QStringLiteral("新增[&A]"))->trigger();
        typeInto(form->quickEntryBox(), QStringLiteral("NN"));
        responder.enqueue(Messages::Answer::No);
        QVERIFY(!form->close());
        QCOMPARE(responder.lastText(), QStringLiteral("当前还没有保存，是否关闭当前窗口？"));
        responder.enqueue(Messages::Answer::Yes);
        QVERIFY(form->close());
    }

    void ctrlUpAndDownStepTheNumber()
    {
        LinesForm form(m_home->dm());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.numberBox()->setText(QStringLiteral("2024030585300005"));
        form.quickEntryBox()->setFocus();
        QTest::keyClick(form.quickEntryBox(), Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(form.numberBox()->text(), QStringLiteral("2024030585300006"));
        QTest::keyClick(form.numberBox(), Qt::Key_Down, Qt::ControlModifier);
        QTest::keyClick(form.numberBox(), Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(form.numberBox()->text(), QStringLiteral("2024030585300004"));
        QCOMPARE(form.record().number(), QStringLiteral("2024030585300004"));
        // In short-number mode only the serial steps, never the date.
        m_home->dm().ShortBillNoMode = QStringLiteral("T");
        form.numberBox()->setText(QStringLiteral("202403050000"));
        QTest::keyClick(form.numberBox(), Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(form.numberBox()->text(), QStringLiteral("202403059999"));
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
        QTest::mouseClick(form.approveButton(), Qt::LeftButton);
        QCOMPARE(responder.lastText(), QStringLiteral("审核通过成功！"));
        QVERIFY(!form.approveButton()->isEnabled());
        QVERIFY(form.cancelApprovalButton()->isEnabled());
        QVERIFY(!form.quickEntryBox()->isEnabled());
        QVERIFY(!(form.grid()->view()->model()->flags(form.grid()->view()->model()->index(0, 0)) & Qt::ItemIsEditable));
        // Another window showing the same number sees the approval when it loads it.
        LinesForm other(m_home->dm());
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
        QCOMPARE(form.record().lines().value(1, QStringLiteral("ID")).toString(), form.record().number());
    }

    // A quick stock chooser's pick whose goods the line refuses writes nothing onto another line.
    void refusedPickWritesNothingElsewhere()
    {
        ScriptedResponder responder;
        m_home->dm().db().execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, KCSL) values ('0001', 'A1', 5)"));
        LinesForm form(new StockLinesDocument(m_home->dm()));
        form.show();
        form.action(QStringLiteral("新增[&A]"))->trigger();
        const auto pick = [&form](const QString &code, const QString &batch) {
            form.insertLineAtCurrent();
            form.setLineField(QStringLiteral("SPBM"), code);
            form.setLineField(QStringLiteral("SCPH"), batch);
            form.setLineField(QStringLiteral("YXQZ"), QStringLiteral("2025-01-01"));
            form.postLine();
        };
        pick(QStringLiteral("0001"), QStringLiteral("A1"));
        pick(QStringLiteral("0002"), QStringLiteral("B9"));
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
            QVERIFY(!form.close());
            QCOMPARE(responder.texts(), QStringList{QStringLiteral("当前还没有保存，是否关闭当前窗口？")});
        }
    }
};

QTEST_MAIN(TestGoodsDocumentForm)
#include "tst_goodsdocumentform.moc"
