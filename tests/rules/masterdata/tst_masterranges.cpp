/*
 * Tests MasterRanges::problem, the range rule for master figures, and then the editors that
 * enforce it when a cell is set. problem() takes a table name, a field name and a value, and
 * returns an empty string when the value is accepted or a reason text when it is refused. editor()
 * builds a MemberTable, a GoodsTable or one of three MasterTables editors, and reloads it over the
 * rows that init() inserts. editorsRefuse takes the cell value and a text dump of the whole
 * database before a refused edit, then compares both afterwards. A ScriptedResponder collects the
 * texts the editor reports.
 */
#include "core/database.h"
#include "core/datamodule.h"
#include "rules/masterdata/goodstable.h"
#include "rules/masterdata/masterranges.h"
#include "rules/masterdata/mastertables.h"
#include "rules/masterdata/membertable.h"
#include "tests/support/databasetext.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"

#include <QTest>

#include <memory>

// The master figures that feed money (discount rates, prices, points rules and points) stay in
// their range whichever editor puts them in.
namespace {

// The same expected reason serves every ZK row, for the member table and the member-level table
// alike. editorsRefuse expects it with a full-width exclamation mark appended.
const QString MemberDiscount = QStringLiteral("折扣率须是大于0且不大于1的数（1表示不打折，0.9表示九折）");

} // namespace

class TestMasterRanges : public QObject
{
    Q_OBJECT
private:
    // init() builds this for each test function and cleanup() drops it, so each data row starts
    // from the same database.
    std::unique_ptr<TestHome> m_home;

    TDM_CS &dm() { return m_home->dm(); }
    Database &db() { return m_home->dm().db(); }

    // Any table name other than the four that are matched falls through to the points-goods
    // editor, which is how BM_JFSP is reached. The goods editor selects its root category before
    // the reload, and editorsRefuse then expects its one inserted goods row to be listed.
    std::unique_ptr<MasterTable> editor(const QString &table)
    {
        std::unique_ptr<MasterTable> t;
        if (table == QLatin1String("BM_KH")) {
            t = std::make_unique<MemberTable>(dm());
        } else if (table == QLatin1String("BM_SP")) {
            auto goods = std::make_unique<GoodsTable>(dm());
            goods->selectCategory(GoodsTable::RootKey);
            t = std::move(goods);
        } else if (table == QLatin1String("BM_KHJB")) {
            t.reset(MasterTables::memberLevels(db()));
        } else if (table == QLatin1String("BM_SPLB")) {
            t.reset(MasterTables::categories(db()));
        } else {
            t.reset(MasterTables::pointsGoods(db()));
        }
        // Every editor is reloaded before it is returned, so callers see the rows that init()
        // inserted.
        t->reload();
        return t;
    }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_home->loginAs(QStringLiteral("853"));
        const Database &d = db();
        // One row goes into each table that editor() can build. Every stored figure starts inside
        // its range (ZK 0.9 and 0.95, LSJ 100, JJ 60, SJ1 90, JFGZ '10', JF 10), so the typed
        // value is the only out-of-range figure in editorsRefuse.
        d.execute(QStringLiteral("insert into BM_KH (BM, MC, JP, JG, ZK) values ('M050', '王五', 'WW', '原价', 0.9)"));
        d.execute(QStringLiteral("insert into BM_KHJB (BM, MC, ZK, QJF, ZJF) values ('01', '金卡', 0.95, 0, 0)"));
        d.execute(QStringLiteral("insert into BM_SPLB (BM, MC, JFGZ) values ('01', '饮料', '10')"));
        d.execute(QStringLiteral("insert into BM_SP (BM, MC, LB, JJ, LSJ, SJ1, JFGZ) values "
                                 "('0001', '牛奶', '01', 60, 100, 90, '10')"));
        d.execute(QStringLiteral("insert into BM_JFSP (BM, MC, DW, KCSL, JF) values ('A', '杯子', '个', 5, 10)"));
    }
    void cleanup() { m_home.reset(); }

    void ranges_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("problem");
        QTest::newRow("member discount 0.9") << "BM_KH" << "ZK" << QVariant(0.9) << "";
        // Lower-case table and field names still match. The text '1' is read as the number 1, the
        // top of the accepted band.
        QTest::newRow("member discount 1 as text") << "bm_kh" << "zk" << QVariant("1") << "";
        // An empty value is not a problem for ZK.
        QTest::newRow("member discount empty") << "BM_KH" << "ZK" << QVariant("") << "";
        QTest::newRow("member discount -0.5") << "BM_KH" << "ZK" << QVariant(-0.5) << MemberDiscount;
        QTest::newRow("member discount 0") << "BM_KH" << "ZK" << QVariant(0.0) << MemberDiscount;
        // The accepted band for ZK is worked out from these rows: 0.9 and 1 pass, while -0.5, 0,
        // 90 and 1.01 fail. That gives values above 0 up to and including 1, so a per-cent form
        // such as 90 is refused.
        QTest::newRow("member discount 90 (per cent)") << "BM_KH" << "ZK" << QVariant(90) << MemberDiscount;
        // Text that is not a number is refused with the same reason as an out-of-range number.
        QTest::newRow("member discount no number") << "BM_KH" << "ZK" << QVariant("九折") << MemberDiscount;
        QTest::newRow("level discount 1.01") << "BM_KHJB" << "ZK" << QVariant(1.01) << MemberDiscount;
        // A price of exactly 0 passes and -0.01 fails, so the lower bound of 0 is inclusive.
        QTest::newRow("retail price 0") << "BM_SP" << "LSJ" << QVariant(0.0) << "";
        QTest::newRow("retail price -0.01") << "BM_SP" << "LSJ" << QVariant(-0.01) << "零售价不能小于0";
        QTest::newRow("purchase price -1") << "BM_SP" << "JJ" << QVariant(-1) << "进价不能小于0";
        // SJ5 arrives as the text '-1' and is still checked as a number.
        QTest::newRow("level price five -1") << "BM_SP" << "SJ5" << QVariant("-1") << "售价五不能小于0";
        // A non-numeric JFGZ passes, while the numeric texts '0' and '-5' fail. The same rule
        // applies to both the goods table and the category table.
        QTest::newRow("points rule of a name") << "BM_SP" << "JFGZ" << QVariant("按公司") << "";
        QTest::newRow("points rule 0") << "BM_SP" << "JFGZ" << QVariant("0") << "积分规则须大于0（消费多少元积一分）";
        QTest::newRow("category rule -5") << "BM_SPLB" << "JFGZ" << QVariant("-5") << "积分规则须大于0（消费多少元积一分）";
        // JF accepts 0 and refuses -1, so its bound of 0 is inclusive as well.
        QTest::newRow("points goods 0 points") << "BM_JFSP" << "JF" << QVariant(0) << "";
        QTest::newRow("points goods -1 points") << "BM_JFSP" << "JF" << QVariant(-1) << "积分不能小于0";
        // BM_GSXX has no editor in this test, so its XJF is checked only through problem(). The
        // value must be a whole number from 1 up: 0 and 2.5 fail, and 10 passes.
        QTest::newRow("company money per point 0") << "BM_GSXX" << "XJF" << QVariant(0) << "“消费多少元积一分”须是1至10000之间的整数";
        QTest::newRow("company money per point 2.5") << "BM_GSXX" << "XJF" << QVariant(2.5) << "“消费多少元积一分”须是1至10000之间的整数";
        QTest::newRow("company money per point 10") << "BM_GSXX" << "XJF" << QVariant(10) << "";
        // A field that has no range gives an empty problem, even for a negative value.
        QTest::newRow("a field without a range") << "BM_KH" << "ZHYE" << QVariant(-5) << "";
    }
    void ranges()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QString, problem);
        // The reason is compared exactly, so its wording is part of what problem() must return.
        QCOMPARE(MasterRanges::problem(table, field, value), problem);
    }

    // An editor refuses a figure out of range with its reason: the cell keeps what it held, and a
    // save writes nothing.
    void editorsRefuse_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("会员资料 折扣率 -0.5") << "BM_KH" << "ZK" << QVariant(-0.5) << MemberDiscount + "！";
        QTest::newRow("会员级别 折扣率 0") << "BM_KHJB" << "ZK" << QVariant(0.0) << MemberDiscount + "！";
        QTest::newRow("商品资料 零售价 -100") << "BM_SP" << "LSJ" << QVariant(-100.0) << "零售价不能小于0！";
        QTest::newRow("商品资料 售价一 -1") << "BM_SP" << "SJ1" << QVariant("-1") << "售价一不能小于0！";
        QTest::newRow("商品资料 积分规则 -10") << "BM_SP" << "JFGZ" << QVariant("-10") << "积分规则须大于0（消费多少元积一分）！";
        QTest::newRow("商品类别 积分规则 0") << "BM_SPLB" << "JFGZ" << QVariant("0") << "积分规则须大于0（消费多少元积一分）！";
        QTest::newRow("积分兑换商品 积分 -1") << "BM_JFSP" << "JF" << QVariant(-1.0) << "积分不能小于0！";
    }
    void editorsRefuse()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QVariant, typed);
        QFETCH(QString, message);
        auto t = editor(table);
        QCOMPARE(t->rowCount(), 1);
        // The cell value and the stored text are both taken before the edit, so the checks below
        // can show that nothing moved.
        const QVariant before = t->value(0, field);
        const QString stored = DatabaseText::read(db());
        // The responder is created before setValue so that it receives the refusal's text.
        ScriptedResponder responder;
        // setValue reports the refusal by returning false.
        QVERIFY(!t->setValue(0, field, typed));
        QCOMPARE(responder.texts(), QStringList{message});
        QCOMPARE(t->value(0, field), before);
        // A refused value does not leave the row pending.
        QVERIFY(!t->isPending(0));
        // Saving the row after a refusal must leave the whole database dump unchanged.
        t->save(0);
        QCOMPARE(DatabaseText::read(db()), stored);
        // A value within the range is taken.
        const QVariant sound = field == QLatin1String("ZK") ? QVariant(0.8) : QVariant(QStringLiteral("5"));
        QVERIFY(t->setValue(0, field, sound));
        // The in-range value adds no text, so the list still holds only the refusal.
        QCOMPARE(responder.texts().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestMasterRanges)
#include "tst_masterranges.moc"
