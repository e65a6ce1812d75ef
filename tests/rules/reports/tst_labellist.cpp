/*
 * Tests the label list: finding goods by exact code or initials, working out label copies from
 * stock, saving and loading each user's list, writing a barcode back to a goods row, and expanding
 * lines into one label per copy. Before each test, or each data row, init builds a fresh TestHome
 * and fillShop inserts four goods. cleanup discards the home, so no test sees another's rows.
 */
#include "core/database.h"
#include "rules/reports/labellist.h"
#include "tests/support/testenv.h"

#include <QSqlRecord>
#include <QTest>

namespace {

// A code longer than the others. It is shared by the fourth goods row and by the stock rows that
// copies inserts.
const QString LongCode = QStringLiteral("6920000000017");

void fillShop(const Database &db)
{
    // 'KL' is both the code of the third row and the initials of '001', so typing KL finds both.
    // Only '001' and the long-code row are in category '01'.
    db.execute(QStringLiteral("insert into BM_SP (BM, MC, XH, LB, JP, LSJ, SJ1, TXM) values "
                              "('001', '可乐', '500ml', '01', 'KL', 3, 2.8, '6901234567892'), "
                              "('002', '开心果', '', '02', 'KXG', 20, NULL, ''), "
                              "('KL', '空白', '', '03', 'KB', 1, 1, ''), "
                              "(?, '长码商品', '', '01', 'CMSP', 5, 5, '')"),
               {LongCode});
}

// Keeps the order findGoods returns, so each comparison checks the order as well as the codes.
QStringList codes(const QVector<LabelList::Goods> &goods)
{
    QStringList out;
    for (const LabelList::Goods &g : goods)
        out << g.code;
    return out;
}

} // namespace

class TestLabelList : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    Database &db() { return m_home->dm().db(); }

private slots:
    void init()
    {
        // Runs before every data row as well, so stock rows inserted by one copies row never reach
        // the next.
        m_home = std::make_unique<TestHome>();
        fillShop(db());
    }
    void cleanup() { m_home.reset(); }

    // Exact code or initials anywhere, by category then code; typed wildcards and quotes are
    // plain characters.
    void findGoods_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("code") << "001" << QStringList{"001"};
        QTest::newRow("code or initials") << "KL" << QStringList{"001", "KL"};
        QTest::newRow("initials inside") << "XG" << QStringList{"002"};
        QTest::newRow("part of a code") << "00" << QStringList{};
        QTest::newRow("percent") << "%" << QStringList{};
        QTest::newRow("underscore") << "K_" << QStringList{};
        QTest::newRow("quote") << "K'L" << QStringList{};
    }
    void findGoods()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        QCOMPARE(codes(LabelList::findGoods(db(), typed)), expected);
    }

    // Copies from the stock total: quantised, then half to even; at least 1 when entered by
    // code, as they are when taken from the stock.
    void copies_data()
    {
        QTest::addColumn<QVariantList>("stock");
        QTest::addColumn<int>("entered");
        QTest::addColumn<int>("taken"); // -99: not taken, having no stock row
        // The binary sum of 1.4, 2.8 and 3.3 may fall just short of 7.5. Quantised it is 7.5, and
        // half to even then gives 8.
        QTest::newRow("binary sum") << QVariantList{1.4, 2.8, 3.3} << 8 << 8;
        QTest::newRow("half to even down") << QVariantList{2.5} << 2 << 2;
        QTest::newRow("half to even up") << QVariantList{3.5} << 4 << 4;
        // 0.4 rounds to 0. Entering by code raises it to 1, while taking from the stock keeps 0.
        QTest::newRow("below one") << QVariantList{0.4} << 1 << 0;
        // Half to even gives -2 here. Only the entered line is raised to 1.
        QTest::newRow("negative") << QVariantList{-2.5} << 1 << -2;
        QTest::newRow("no stock") << QVariantList{} << 1 << -99;
    }
    void copies()
    {
        QFETCH(QVariantList, stock);
        QFETCH(int, entered);
        QFETCH(int, taken);
        // Numbers the batches P1, P2, and so on, one per stock row.
        int batch = 0;
        for (const QVariant &q : stock)
            db().execute(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, KCSL) values (?, ?, ?)"),
                         {LongCode, QStringLiteral("P%1").arg(++batch), q});
        const QVector<LabelList::Goods> goods = LabelList::findGoods(db(), LongCode);
        QCOMPARE(goods.size(), 1);
        QCOMPARE(LabelList::lineFor(db(), goods.first()).copies, entered);
        // '001' is also in category '01' but has no stock row. So there is one line only when the
        // long code has stock, and none otherwise.
        const QVector<LabelLine> lines = LabelList::stockLines(db(), QStringLiteral("01"));
        QCOMPARE(lines.size(), taken == -99 ? 0 : 1);
        if (!lines.isEmpty())
            QCOMPARE(lines.first().copies, taken);
    }

    // Each user has his own list under his whole code, numbered in list order.
    void listsPerUser()
    {
        LabelLine a;
        a.code = LongCode;
        a.name = QStringLiteral("长码商品");
        a.copies = 2;
        a.barcode = QStringLiteral("69200000000170000012345");
        LabelLine b;
        b.code = QStringLiteral("001");
        b.copies = 0;
        // b has 0 copies yet is still saved and read back as the second line.
        LabelList::save(db(), QStringLiteral("10001"), {a, b});
        // '1000' is a prefix of '10001'. The checks below show the two lists stay apart.
        LabelList::save(db(), QStringLiteral("1000"), {b});
        const QVector<LabelLine> back = LabelList::load(db(), QStringLiteral("10001"));
        QCOMPARE(back.size(), 2);
        QCOMPARE(back.at(0).code, LongCode);
        QCOMPARE(back.at(0).barcode, a.barcode);
        QCOMPARE(back.at(1).code, QStringLiteral("001"));
        QCOMPARE(LabelList::load(db(), QStringLiteral("1000")).size(), 1);
        QStringList numbers;
        // XH numbers the saved lines from 1 in list order.
        for (const QSqlRecord &r : db().rows(QStringLiteral("select XH from BM_TXM where ID='10001' order by XH")))
            numbers << r.value(0).toString();
        QCOMPARE(numbers, (QStringList{"1", "2"}));
        // Saving again replaces the list.
        LabelList::save(db(), QStringLiteral("10001"), {b});
        QCOMPARE(LabelList::load(db(), QStringLiteral("10001")).size(), 1);
    }

    void barcodeWriteBack()
    {
        // The quote in the barcode must be stored unchanged.
        LabelList::writeBarcode(db(), LongCode, QStringLiteral("12'34"));
        QCOMPARE(db().scalar(QStringLiteral("select TXM from BM_SP where BM=?"), {LongCode}).toString(),
                 QStringLiteral("12'34"));
    }

    // Lines with 0 copies print nothing; 3 copies print three labels one after another.
    void labels()
    {
        LabelLine a, b, c;
        a.code = QStringLiteral("A");
        a.copies = 3;
        b.code = QStringLiteral("B");
        b.copies = 0;
        c.code = QStringLiteral("C");
        c.copies = 1;
        QStringList got;
        for (const QVariantMap &m : LabelList::labels(QStringLiteral("853"), {a, b, c}))
            got << m.value(QStringLiteral("SPBM")).toString() + m.value(QStringLiteral("XH")).toString();
        // XH is each line's 1-based place in the list passed in. The zero-copy line B still holds
        // place 2, which is why C gets 3.
        QCOMPARE(got, (QStringList{"A1", "A1", "A1", "C3"}));
    }
};

QTEST_GUILESS_MAIN(TestLabelList)
#include "tst_labellist.moc"
