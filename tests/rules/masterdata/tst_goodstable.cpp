#include "core/database.h"
#include "rules/masterdata/codeproposal.h"
#include "rules/masterdata/goodstable.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"

#include <QAbstractItemModelTester>
#include <QSemaphore>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QThread>

namespace {

void addGoods(const Database &db, const QString &code, const QString &category, const QString &name = QString())
{
    db.execute(QStringLiteral("insert into BM_SP (BM, MC, LB) values (?, ?, ?)"),
               {code, name.isEmpty() ? QStringLiteral("商品") + code : name, category});
}

// A category longer than a screen many times over: `count` goods 030000, 030001, ... of "03".
void addManyGoods(Database &db, int count)
{
    Transaction t(db);
    QSqlQuery q = db.prepare(QStringLiteral("insert into BM_SP (BM, MC, LB) values (?, ?, '03')"));
    for (int i = 0; i < count; ++i) {
        const QString code = QStringLiteral("03%1").arg(i, 4, 10, QLatin1Char('0'));
        db.run(q, {code, QStringLiteral("商品") + code});
    }
    q.finish();
    t.commit();
}

QStringList storedCodes(const Database &db, const QString &category)
{
    QStringList out;
    for (const QSqlRecord &r : db.rows(QStringLiteral("select BM from BM_SP where LB=? order by BM"), {category}))
        out << r.value(0).toString();
    return out;
}

QStringList codes(const MasterTable &t)
{
    QStringList out;
    for (int r = 0; r < t.rowCount(); ++r)
        out << t.value(r, QStringLiteral("BM")).toString();
    return out;
}

} // namespace

class TestGoodsTable : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    TDM_CS &dm() { return m_home->dm(); }
    Database &db() { return m_home->dm().db(); }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        db().execute(QStringLiteral("insert into BM_SPLB (BM, MC, JFGZ) values ('01', '食品', '10'), "
                                    "('0_', '杂项', null), ('011', '饼干', '5')"));
    }
    void cleanup() { m_home.reset(); }

    // A null key: the members' rule, which knows no category.
    void codeProposal_data()
    {
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("next");
        QTest::newRow("tail of the category") << "010099" << "01" << "010100";
        QTest::newRow("tail wraps, the key stays") << "0199" << "01" << "0100";
        QTest::newRow("last equals the key") << "01" << "01" << "01";
        QTest::newRow("empty category") << "" << "01" << "";
        QTest::newRow("other prefix") << "1005" << "02" << "1006";
        QTest::newRow("other prefix carries") << "0999" << "02" << "1000";
        QTest::newRow("other prefix wraps") << "9999" << "02" << "0000";
        QTest::newRow("tail not digits") << "01A9" << "01" << "";
        QTest::newRow("code not digits") << "AB12" << "02" << "";
        QTest::newRow("member") << "0041" << QString() << "0042";
        QTest::newRow("member carries") << "199" << QString() << "200";
        QTest::newRow("member wraps") << "9999" << QString() << "0000";
        QTest::newRow("member list empty") << "" << QString() << "";
        QTest::newRow("member code with letters") << "K12" << QString() << "";
        QTest::newRow("longer than any integer") << "12345678901234567899" << QString() << "12345678901234567900";
    }
    void codeProposal()
    {
        QFETCH(QString, last);
        QFETCH(QString, key);
        QFETCH(QString, next);
        QCOMPARE(key.isNull() ? CodeProposal::after(last) : CodeProposal::afterInCategory(last, key), next);
    }

    // A category lists its own goods and those of every category whose code starts with its
    // code; "_" and "%" in a code are taken literally.
    void categoryLists_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("root: every goods with a category") << GoodsTable::RootKey
                                                           << QStringList{"0101", "0111", "0_01", "X1"};
        QTest::newRow("01 and its sub-category 011") << "01" << QStringList{"0101", "0111"};
        QTest::newRow("underscore is no wildcard") << "0_" << QStringList{"0_01"};
        QTest::newRow("sub-category alone") << "011" << QStringList{"0111"};
    }
    void categoryLists()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, listed);
        addGoods(db(), QStringLiteral("0111"), QStringLiteral("011"));
        addGoods(db(), QStringLiteral("0101"), QStringLiteral("01"));
        addGoods(db(), QStringLiteral("0_01"), QStringLiteral("0_"));
        addGoods(db(), QStringLiteral("X1"), QStringLiteral("XX"));
        db().execute(QStringLiteral("insert into BM_SP (BM, MC) values ('N1', '无类别')"));
        GoodsTable t(dm());
        QAbstractItemModelTester tester(&t);
        t.selectCategory(key);
        QCOMPARE(codes(t), listed);
        QCOMPARE(t.categoryRule(), key == QLatin1String("01") ? QStringLiteral("10") : key == QLatin1String("011") ? QStringLiteral("5") : QString());
    }

    void newRowInCategory()
    {
        addGoods(db(), QStringLiteral("010001"), QStringLiteral("01"));
        addGoods(db(), QStringLiteral("010099"), QStringLiteral("01"));
        GoodsTable t(dm());
        t.selectCategory(QStringLiteral("01"));
        const int row = t.appendRow();
        QVERIFY(t.startNewRow(row, QStringLiteral("010099")));
        QCOMPARE(t.value(row, QStringLiteral("BM")).toString(), QStringLiteral("010100"));
        QCOMPARE(t.value(row, QStringLiteral("LB")).toString(), QStringLiteral("01"));
        QCOMPARE(t.value(row, QStringLiteral("TDZ")).toInt(), 1);
        QCOMPARE(t.value(row, QStringLiteral("TJF")).toInt(), 1);
        QCOMPARE(t.value(row, QStringLiteral("JFGZ")).toString(), QStringLiteral("10"));
        t.postRow(row);
        QCOMPARE(db().scalar(QStringLiteral("select LB from BM_SP where BM='010100'")).toString(), QStringLiteral("01"));

        // At the root nothing is filled in, and an untouched row is never written.
        t.selectCategory(GoodsTable::RootKey);
        const int empty = t.appendRow();
        QVERIFY(!t.startNewRow(empty, QStringLiteral("010100")));
        QVERIFY(t.isUntouched(empty));
    }

    // A typed code that another goods has is refused with the check's words; an empty one is
    // ignored; the row's own code again is no change.
    void typedCode_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("new code") << "0103" << true << QStringList();
        QTest::newRow("code of another goods") << "0102" << false << QStringList{"您输入的编码已存在，请更改编码!"};
        QTest::newRow("empty") << "" << false << QStringList();
        QTest::newRow("its own code") << "0101" << true << QStringList();
    }
    void typedCode()
    {
        QFETCH(QString, typed);
        QFETCH(bool, taken);
        QFETCH(QStringList, messages);
        addGoods(db(), QStringLiteral("0101"), QStringLiteral("01"));
        addGoods(db(), QStringLiteral("0102"), QStringLiteral("01"));
        ScriptedResponder boxes;
        GoodsTable t(dm());
        t.selectCategory(QStringLiteral("01"));
        QCOMPARE(t.setValue(0, QStringLiteral("BM"), typed), taken);
        QCOMPARE(t.value(0, QStringLiteral("BM")).toString(), taken ? typed : QStringLiteral("0101"));
        QCOMPARE(boxes.texts(), messages);
    }

    // A row without a code is never written: it could not be found again.
    void rowWithoutCodeIsRefused()
    {
        GoodsTable t(dm());
        t.selectCategory(QStringLiteral("01"));
        const int row = t.appendRow();
        QVERIFY(t.startNewRow(row, QString()));
        QVERIFY(t.setValue(row, QStringLiteral("MC"), QStringLiteral("无编码")));
        QVERIFY_THROWS_EXCEPTION(DbError, t.postRow(row));
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from BM_SP")).toInt(), 0);
        QVERIFY(t.isPending(row));
    }

    // Goods another back office deleted while this one changed them: the save fails and says so,
    // writes nothing (not the other goods changed with it either) and keeps the edits.
    void changedGoodsDeletedElsewhere()
    {
        addGoods(db(), QStringLiteral("0101"), QStringLiteral("01"), QStringLiteral("甲"));
        addGoods(db(), QStringLiteral("0102"), QStringLiteral("01"), QStringLiteral("乙"));
        GoodsTable t(dm());
        t.selectCategory(QStringLiteral("01"));
        QCOMPARE(codes(t), (QStringList{QStringLiteral("0101"), QStringLiteral("0102")}));
        QVERIFY(t.setValue(0, QStringLiteral("MC"), QStringLiteral("甲改")));
        QVERIFY(t.setValue(1, QStringLiteral("MC"), QStringLiteral("乙改")));
        Database other(QStringLiteral("other-back-office"));
        QVERIFY(m_home->openDatabase(other));
        other.execute(QStringLiteral("delete from BM_SP where BM='0102'"));
        try {
            t.save(1);
            QFAIL("the save of goods deleted meanwhile went through");
        } catch (const MasterTable::RowGone &e) {
            QCOMPARE(e.text(), QStringLiteral("编码为“0102”的记录已被其他用户删除，修改未能保存！"));
        }
        QCOMPARE(db().scalar(QStringLiteral("select MC from BM_SP where BM='0101'")).toString(), QStringLiteral("甲"));
        QVERIFY(!db().exists(QStringLiteral("select 1 from BM_SP where BM='0102'")));
        QVERIFY(t.isPending(1));
        QCOMPARE(t.value(1, QStringLiteral("MC")).toString(), QStringLiteral("乙改"));
    }

    // The goods library fills the empty name, model, unit and other attribute, and a retail
    // price that is empty or 0.
    void barcodeLibrary_data()
    {
        QTest::addColumn<QVariant>("price");
        QTest::addColumn<double>("after");
        QTest::newRow("no price") << QVariant() << 3.5;
        QTest::newRow("price 0") << QVariant(0) << 3.5;
        QTest::newRow("a price stays") << QVariant(2.8) << 2.8;
    }
    void barcodeLibrary()
    {
        QFETCH(QVariant, price);
        QFETCH(double, after);
        {
            Database library(QStringLiteral("library"));
            QVERIFY(library.create(m_home->file(QStringLiteral("data/SP.mdb"))));
            library.execute(QStringLiteral("create table bm_sp (TXM TEXT, MC TEXT, XH TEXT, DW TEXT, SCCJ TEXT, LSJ NUMERIC)"));
            library.execute(QStringLiteral("insert into bm_sp values ('6901234567892', '库里的名字', '500ml', '瓶', '某厂', 3.5)"));
        }
        dm().openGoodsLibrary();
        QCOMPARE(dm().GoodsLibraryOpen, QStringLiteral("T"));
        db().execute(QStringLiteral("insert into BM_SP (BM, MC, LB, LSJ) values ('0101', '自己的名字', '01', ?)"), {price});
        GoodsTable t(dm());
        t.selectCategory(QStringLiteral("01"));
        QVERIFY(t.setValue(0, QStringLiteral("TXM"), QStringLiteral("6901234567892")));
        QCOMPARE(t.value(0, QStringLiteral("MC")).toString(), QStringLiteral("自己的名字"));
        QCOMPARE(t.value(0, QStringLiteral("XH")).toString(), QStringLiteral("500ml"));
        QCOMPARE(t.value(0, QStringLiteral("DW")).toString(), QStringLiteral("瓶"));
        QCOMPARE(t.value(0, QStringLiteral("SCCJ")).toString(), QStringLiteral("某厂"));
        QCOMPARE(Database::toNumber(t.value(0, QStringLiteral("LSJ"))), after);
    }

    // The first document kind using the goods names the refusal; unused goods go at once.
    void deleteGuard_data()
    {
        QTest::addColumn<QStringList>("lineTables");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("unused") << QStringList() << QString();
        QTest::newRow("purchase and sale") << QStringList{"XSD_MX", "RKD_MX"} << "当前商品在入库单使用过，无法删除！";
        QTest::newRow("sale") << QStringList{"XSD_MX"} << "当前商品在销售单使用过，无法删除！";
        QTest::newRow("stocktake") << QStringList{"PDD_MX"} << "当前商品在盘点单使用过，无法删除！";
        QTest::newRow("returns are not asked") << QStringList{"XTD_MX", "THD_MX"} << QString();
    }
    void deleteGuard()
    {
        QFETCH(QStringList, lineTables);
        QFETCH(QString, refusal);
        addGoods(db(), QStringLiteral("0101"), QStringLiteral("01"));
        for (const QString &table : lineTables)
            db().execute(QStringLiteral("insert into %1 (ID, SPBM) values ('D1', '0101')").arg(table));
        GoodsTable t(dm());
        t.selectCategory(QStringLiteral("01"));
        QCOMPARE(t.removeRow(0), refusal);
        QCOMPARE(t.rowCount(), refusal.isEmpty() ? 0 : 1);
        QCOMPARE(db().exists(QStringLiteral("select 1 from BM_SP where BM='0101'")), !refusal.isEmpty());
    }

    // The front counter saves a sales line for the goods while the delete runs: the guard's
    // test waits for that save and sees the line, instead of deleting goods in use.
    void deleteGuardSeesLineSavedMeanwhile()
    {
        addGoods(db(), QStringLiteral("0101"), QStringLiteral("01"));
        GoodsTable t(dm());
        t.selectCategory(QStringLiteral("01"));

        QSemaphore saving;
        QString counterError;
        QThread *counter = QThread::create([&] {
            try {
                Database till(QStringLiteral("till"));
                if (!m_home->openDatabase(till, &counterError))
                    return saving.release();
                Transaction save(till);
                till.execute(QStringLiteral("insert into XSD_MX (ID, SPBM, SL) values ('XS1', '0101', 1)"));
                saving.release();
                // The line is written but not yet committed while the back office deletes.
                QThread::msleep(300);
                save.commit();
            } catch (const DbError &e) {
                counterError = e.text();
                saving.release();
            }
        });
        counter->start();
        saving.acquire();
        const QString refusal = t.removeRow(0);
        counter->wait();
        delete counter;
        QVERIFY2(counterError.isEmpty(), qPrintable(counterError));
        QCOMPARE(refusal, QStringLiteral("当前商品在销售单使用过，无法删除！"));
        QVERIFY(db().exists(QStringLiteral("select 1 from BM_SP where BM='0101'")));
    }

    // The guard's three lookups are answered by indexes, not by reading every line.
    void deleteGuardLookupsAreIndexed_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("purchase lines") << "RKD_MX";
        QTest::newRow("sales lines") << "XSD_MX";
        QTest::newRow("stocktake lines") << "PDD_MX";
    }
    void deleteGuardLookupsAreIndexed()
    {
        QFETCH(QString, table);
        const QString lookup = QStringLiteral("select 1 from %1 where SPBM=? limit 1").arg(table);
        QString text;
        if (db().isServer()) {
            // The server reads a table this small whole unless told not to; without an index it
            // still has to.
            Transaction t(db());
            db().execute(QStringLiteral("set local enable_seqscan = off"));
            QSqlQuery plan = db().exec(QStringLiteral("explain ") + lookup, {QStringLiteral("0101")});
            while (plan.next())
                text += plan.value(0).toString() + QLatin1Char('\n');
            QVERIFY2(text.contains(QLatin1String("Index")), qPrintable(text));
            return;
        }
        QSqlQuery plan = db().exec(QStringLiteral("explain query plan ") + lookup, {QStringLiteral("0101")});
        while (plan.next())
            text += plan.value(3).toString() + QLatin1Char('\n');
        QVERIFY2(text.contains(QLatin1String("USING INDEX")) || text.contains(QLatin1String("USING COVERING INDEX")),
                 qPrintable(text));
    }

    // A long category shows its first rows at once and tells how many it holds; the rest come
    // after them, each goods once, in code order.
    void longListReadByPages()
    {
        addManyGoods(db(), 2500);
        GoodsTable t(dm());
        QAbstractItemModelTester tester(&t);
        t.selectCategory(QStringLiteral("03"));
        QVERIFY(!t.isComplete());
        QVERIFY(t.rowCount() > 0);
        QVERIFY(t.rowCount() < 2500);
        QCOMPARE(t.listedCount(), 2500);
        const QStringList all = storedCodes(db(), QStringLiteral("03"));
        QCOMPARE(codes(t), all.mid(0, t.rowCount()));
        t.readRest();
        QVERIFY(t.isComplete());
        QCOMPARE(codes(t), all);
        QCOMPARE(t.listedCount(), 2500);
    }

    // What was done to the rows read stays as the rest arrives: a typed name waits to be written,
    // a goods written under a code after the rows read is not listed twice, a deleted one is gone.
    void restKeepsWhatWasDone_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("rows");
        QTest::newRow("name typed") << "type" << "030003" << 2500;
        QTest::newRow("code moved past the rows read, written") << "move" << "039999" << 2500;
        QTest::newRow("code moved past the rows read, delete refused") << "moveUsed" << "039999" << 2500;
        QTest::newRow("deleted") << "delete" << "030005" << 2499;
    }
    void restKeepsWhatWasDone()
    {
        QFETCH(QString, step);
        QFETCH(QString, code);
        QFETCH(int, rows);
        addManyGoods(db(), 2500);
        GoodsTable t(dm());
        t.selectCategory(QStringLiteral("03"));
        QVERIFY(!t.isComplete());
        if (step == QLatin1String("type")) {
            QVERIFY(t.setValue(3, QStringLiteral("MC"), QStringLiteral("改名")));
        } else if (step.startsWith(QLatin1String("move"))) {
            QVERIFY(t.setValue(0, QStringLiteral("BM"), code));
            t.postRow(0);
            if (step == QLatin1String("moveUsed")) {
                db().execute(QStringLiteral("insert into XSD_MX (ID, SPBM, SL) values ('XS1', ?, 1)"), {code});
                QCOMPARE(t.removeRow(0), QStringLiteral("当前商品在销售单使用过，无法删除！"));
            }
        } else {
            QCOMPARE(t.removeRow(5), QString());
        }
        t.readRest();
        const QStringList listed = codes(t);
        QCOMPARE(listed.size(), rows);
        QCOMPARE(QSet<QString>(listed.cbegin(), listed.cend()).size(), rows);
        QCOMPARE(listed.count(code), step == QLatin1String("delete") ? 0 : 1);
        if (step == QLatin1String("type")) {
            QCOMPARE(t.value(3, QStringLiteral("MC")).toString(), QStringLiteral("改名"));
            QVERIFY(t.isPending(3));
        }
    }

    // Goods imported without a code share the empty key: they are all listed, in the order the
    // database puts them, with the coded ones.
    void goodsWithoutCodeAllListed()
    {
        addManyGoods(db(), 10);
        Transaction tr(db());
        for (int i = 0; i < 250; ++i)
            db().execute(QStringLiteral("insert into BM_SP (MC, LB) values (?, '03')"), {QStringLiteral("无码%1").arg(i)});
        tr.commit();
        GoodsTable t(dm());
        t.selectCategory(QStringLiteral("03"));
        t.readRest();
        QCOMPARE(t.rowCount(), 260);
        QCOMPARE(t.listedCount(), 260);
        QCOMPARE(codes(t), storedCodes(db(), QStringLiteral("03")));
    }

    // A new row comes after every stored goods, those not read yet included.
    void newRowAfterTheWholeList()
    {
        addManyGoods(db(), 2500);
        GoodsTable t(dm());
        t.selectCategory(QStringLiteral("03"));
        const int row = t.appendRow();
        QCOMPARE(row, 2500);
        QVERIFY(t.isNew(row));
        QCOMPARE(t.value(row - 1, QStringLiteral("BM")).toString(), QStringLiteral("032499"));
    }

    // The rest that cannot be read is an error for the caller; the rows read stay, and a later
    // read goes on from them.
    void restThatCannotBeRead()
    {
        addManyGoods(db(), 2500);
        GoodsTable t(dm());
        t.selectCategory(QStringLiteral("03"));
        const int shown = t.rowCount();
        db().execute(QStringLiteral("alter table BM_SP rename to BM_SP_AWAY"));
        QVERIFY_THROWS_EXCEPTION(DbError, t.readRest());
        QVERIFY_THROWS_EXCEPTION(DbError, t.appendRow());
        QCOMPARE(t.rowCount(), shown);
        QVERIFY(!t.isComplete());
        // A view fetching every row stops asking after the failure.
        for (int i = 0; i < 10 && t.canFetchMore({}); ++i)
            t.fetchMore({});
        QVERIFY(!t.canFetchMore({}));
        QCOMPARE(t.rowCount(), shown);
        db().execute(QStringLiteral("alter table BM_SP_AWAY rename to BM_SP"));
        t.readRest();
        QCOMPARE(codes(t), storedCodes(db(), QStringLiteral("03")));
    }

    // Everything but the code is copied, the barcode too; the copy is written like an edit.
    void pasteCopiesAllButTheCode()
    {
        db().execute(QStringLiteral("insert into BM_SP (BM, MC, TXM, DW, LB, LSJ, TDZ, TP) "
                                    "values ('0101', '可乐', '690001', '瓶', '01', 3, 1, '/pics/cola.jpg')"));
        addGoods(db(), QStringLiteral("0102"), QStringLiteral("011"), QStringLiteral("雪碧"));
        GoodsTable t(dm());
        t.selectCategory(QStringLiteral("01"));
        const int target = codes(t).indexOf(QStringLiteral("0102"));
        QVERIFY(t.pasteRow(target, QStringLiteral("0101")));
        t.postRow(target);
        const QSqlRecord copy = db().rows(QStringLiteral("select * from BM_SP where BM='0102'")).value(0);
        QCOMPARE(copy.value(QStringLiteral("MC")).toString(), QStringLiteral("可乐"));
        QCOMPARE(copy.value(QStringLiteral("TXM")).toString(), QStringLiteral("690001"));
        QCOMPARE(copy.value(QStringLiteral("LB")).toString(), QStringLiteral("01"));
        QCOMPARE(copy.value(QStringLiteral("TP")).toString(), QStringLiteral("/pics/cola.jpg"));
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from BM_SP where TXM='690001'")).toInt(), 2);
        QVERIFY(!t.pasteRow(target, QStringLiteral("gone")));
    }
};

QTEST_GUILESS_MAIN(TestGoodsTable)
#include "tst_goodstable.moc"
