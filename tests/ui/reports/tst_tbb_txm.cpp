/*
 * Tests the barcode label list window TBB_TXM, covering four areas: entering goods codes into its
 * grid, writing a typed barcode back to the goods, saving and clearing the stored list in BM_TXM,
 * and printing labels to a PDF that is scanned and read back. Each test runs on a fresh home
 * logged in as '853' with three goods. Modal choosers and previews are answered by timers queued
 * before the step that opens them, since that step blocks until they are answered.
 */
#include "core/database.h"
#include "core/ui/datagrid.h"
#include "tests/support/pdftools.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "tests/support/ui/previewtesting.h"
#include "ui/choosers/txspx.h"
#include "ui/reports/tbb_txm.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

void fillShop(const Database &db)
{
    db.execute(QStringLiteral("insert into BM_SPLB (BM, MC) values ('01', '饮料')"));
    // Goods 001 has JP 'KL' and another goods has BM 'KL', so typing 'KL' matches two goods and
    // opens the chooser. In that chooser, row 1 is the goods KL.
    db.execute(QStringLiteral("insert into BM_SP (BM, MC, XH, LB, JP, LSJ, SJ1, TXM) values "
                              "('001', '可乐', '500ml', '01', 'KL', 3, 2.8, '6901234567892'), "
                              "('KL', '空白', '', '01', 'KB', 1, 1, 'KB-0001'), "
                              "('002', '面包', '', '01', 'MB', 5, 5, '')"));
    // Only 001 has stock rows, 1.4 + 2.8 + 3.3 = 7.5 in all, and its line asks for 8 copies.
    db.execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, KCSL) values ('001', 'P1', 1.4), ('001', 'P2', 2.8), "
                              "('001', 'P3', 3.3)"));
}

void typeCode(TBB_TXM &w, int row, const QString &code)
{
    // Writes into column 0 of the source model as an edit would, so the window reacts as it does
    // to a typed code.
    QAbstractItemModel *m = w.grid()->sourceModel();
    m->setData(m->index(row, 0), code, Qt::EditRole);
}

// Answers the chooser that the next step shows modally: picks row `row`, or cancels with -1.
void answerChooser(int row)
{
    // A zero-delay timer fires once the next step has entered the chooser's modal loop, so the
    // keys reach the live chooser.
    QTimer::singleShot(0, [row] {
        auto *chooser = qobject_cast<Txspx *>(QApplication::activeModalWidget());
        QVERIFY(chooser);
        if (row < 0) {
            chooser->reject();
            return;
        }
        // Each Down moves the selection one row from the first; Return then accepts it.
        for (int i = 0; i < row; ++i)
            QTest::keyClick(chooser->view(), Qt::Key_Down);
        QTest::keyClick(chooser->view(), Qt::Key_Return);
    });
}

} // namespace

class TestTbbTxm : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    Database &db() { return m_home->dm().db(); }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_home->loginAs(QStringLiteral("853"));
        fillShop(db());
    }
    void cleanup() { m_home.reset(); }

    // A single match fills the line with the stock's copies; an unknown code and a cancelled
    // choice leave it as it was; a picked match fills it.
    void codeEntry()
    {
        ScriptedResponder responder;
        TBB_TXM w(m_home->dm());
        w.show();
        // Code 001 matches a single goods, so no chooser appears.
        w.enterGoodsCode(QStringLiteral("001"));
        QCOMPARE(w.lines().size(), 1);
        QCOMPARE(w.lines().first().name, QStringLiteral("可乐"));
        QCOMPARE(w.lines().first().copies, 8);
        typeCode(w, 0, QStringLiteral("ZZZ"));
        QCOMPARE(responder.lastText(), QStringLiteral("编码不存在！"));
        QCOMPARE(w.lines().first().code, QStringLiteral("001"));
        // The answer is queued before typing, because typeCode blocks in the chooser until the
        // timer rejects it.
        answerChooser(-1);
        typeCode(w, 0, QStringLiteral("KL"));
        QCOMPARE(w.lines().first().code, QStringLiteral("001"));
        answerChooser(1);
        typeCode(w, 0, QStringLiteral("KL"));
        QCOMPARE(w.lines().first().code, QStringLiteral("KL"));
        // Goods KL has no stock rows, and its line gets 1 copy.
        QCOMPARE(w.lines().first().copies, 1);
    }

    // A typed barcode reaches the goods at once, even when the list is closed unsaved.
    void barcodeWriteBack()
    {
        ScriptedResponder responder;
        {
            // The inner scope destroys the window without saving, so the barcode found afterwards
            // must have been written when typed.
            TBB_TXM w(m_home->dm());
            w.enterGoodsCode(QStringLiteral("002"));
            QAbstractItemModel *m = w.grid()->sourceModel();
            // Column 6 of the source model holds the line's barcode.
            m->setData(m->index(0, 6), QStringLiteral("6901234567908"), Qt::EditRole);
        }
        QCOMPARE(db().scalar(QStringLiteral("select TXM from BM_SP where BM='002'")).toString(),
                 QStringLiteral("6901234567908"));
        // The typed barcode only reaches the goods' TXM; the saved list BM_TXM stays empty.
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from BM_TXM")).toInt(), 0);
    }

    // Saving says so; "删除" asks and clears the saved list; a failing save keeps the lines.
    void saveAndClear()
    {
        ScriptedResponder responder;
        TBB_TXM w(m_home->dm());
        w.enterGoodsCode(QStringLiteral("001"));
        w.action(QStringLiteral("保存[&S]"))->trigger();
        QCOMPARE(responder.lastText(), QStringLiteral("保存成功！"));
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from BM_TXM where ID='853'")).toInt(), 1);
        // The first answer is No, so the list survives; the question itself preselects No.
        responder.enqueue(Messages::Answer::No);
        w.action(QStringLiteral("删除[&D]"))->trigger();
        QCOMPARE(responder.lastText(), QStringLiteral("您确信要删除全部商品吗?"));
        QCOMPARE(responder.messages().last().preselected, Messages::Answer::No);
        QCOMPARE(w.lines().size(), 1);
        responder.enqueue(Messages::Answer::Yes);
        w.action(QStringLiteral("删除[&D]"))->trigger();
        QCOMPARE(responder.lastText(), QStringLiteral("删除成功！"));
        QVERIFY(w.lines().isEmpty());
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from BM_TXM")).toInt(), 0);
        w.enterGoodsCode(QStringLiteral("001"));
        // Dropping the table makes the next save fail at the database.
        db().execute(QStringLiteral("drop table BM_TXM"));
        QVERIFY(!w.Save(true));
        QVERIFY(responder.lastText().startsWith(QStringLiteral("保存失败！")));
        QCOMPARE(w.lines().size(), 1);
    }

    // "提取库存" appends; printing saves the list numbered 1, 2, … and prints each line's copies
    // with barcodes a scanner reads.
    void printedLabelsDecode()
    {
        ScriptedResponder responder;
        QVERIFY(QFile::copy(QStringLiteral(TALVORO_STARTER_TEMPLATES "/条形码打印格式.frf"),
                            m_home->file(QStringLiteral("PrintFormat/条形码打印格式.frf"))));
        TBB_TXM w(m_home->dm());
        w.enterGoodsCode(QStringLiteral("KB"));
        // Stock taking appends goods 001, the only goods with stock rows, after the KB line, which
        // resolved to goods KL.
        w.takeStockButton()->click();
        QCOMPARE(w.lines().size(), 2);
        QAbstractItemModel *m = w.grid()->sourceModel();
        // Column 3 sets the second line's copies to 2, which is the SL stored for 001 below.
        QVERIFY(m->setData(m->index(1, 3), QStringLiteral("2"), Qt::EditRole));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
        // The next preview is answered by writing the printed page to this PDF.
        PreviewTesting::answerNextPreview(pdf);
        w.action(QStringLiteral("打印[&P]"))->trigger();
        QCOMPARE(responder.lastText(), QStringLiteral("打印完成！"));
        QStringList stored;
        for (const QSqlRecord &r : db().rows(QStringLiteral("select SPBM, XH, SL from BM_TXM where ID='853' order by XH")))
            stored << QStringLiteral("%1:%2:%3").arg(r.value(0).toString()).arg(r.value(1).toInt()).arg(r.value(2).toDouble());
        // Printing saved the list numbered in line order: KL first with 1 copy, then 001 with 2.
        QCOMPARE(stored.join(QLatin1Char(',')), QStringLiteral("KL:1:1,001:2:2"));
        // zbarimg names each distinct symbol once; the labels are counted by their names.
        QStringList codes = PdfTools::barcodes(pdf, 1, dir.path());
        codes.sort();
        QCOMPARE(codes, (QStringList{"CODE-128:6901234567892", "CODE-128:KB-0001"}));
        const QString page = PdfTools::text(pdf, 1, 1);
        // The page text counts the copies: 可乐 twice and 空白 once.
        QCOMPARE(page.count(QStringLiteral("可乐")), 2);
        QCOMPARE(page.count(QStringLiteral("空白")), 1);
    }
};

QTEST_MAIN(TestTbbTxm)
#include "tst_tbb_txm.moc"
