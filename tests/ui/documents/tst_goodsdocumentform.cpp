#include "core/clock.h"
#include "core/gridcolumn.h"
#include "core/messages.h"
#include "core/ui/datagrid.h"
#include "rules/documents/documentrecord.h"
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

class LinesForm : public GoodsDocumentForm
{
public:
    explicit LinesForm(TDM_CS &dm)
        : GoodsDocumentForm(new LinesDocument(dm),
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
        QCOMPARE(responder.messages().last().icon, Messages::Icon::Information);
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
        const QString number = form.record().number();
        typeInto(form.quickEntryBox(), QStringLiteral("NN"));
        responder.clear();
        responder.enqueue(answer);
        if (typed) {
            form.numberBox()->setFocus();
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
        QTest::keyClick(form.quickEntryBox(), Qt::Key_Up, Qt::ControlModifier);
        // Back to the stored one: loading marks it modified, yet nothing of the user's is at stake.
        QTest::keyClick(form.quickEntryBox(), Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(form.record().number(), saved);
        QVERIFY(form.record().isModified());
        QTest::keyClick(form.quickEntryBox(), Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(form.record().number(), QStringLiteral("2024030585300002"));
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("保存成功！")});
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
};

QTEST_MAIN(TestGoodsDocumentForm)
#include "tst_goodsdocumentform.moc"
