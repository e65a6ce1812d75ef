/*
 * Tests the chooser lists, the pickable lists of goods, stock batches, customers and suppliers,
 * against a seeded shop. It covers how filter text narrows and widens the rows, how a category key
 * selects goods, which stock batches are listed, and what a pick writes into the window registered
 * for a caller tag. Each test builds its own TestHome, fills it through the ChooserFixture
 * helpers, reloads a list, then reads rows with the column helper or picks into a RecordingTarget
 * or LineTableTarget whose log records each call in order. Registrations from the ChooserTargets
 * registries are held in locals so they last for the whole test. The last tests cover lists that
 * read their rows in pages, while idle or as a view asks, and what a failed page read leaves
 * behind.
 */
#include "core/chooserlist.h"
#include "core/choosertargets.h"
#include "core/goodschoosers.h"
#include "core/partnerchoosers.h"
#include "core/runvalues.h"
#include "core/settings.h"
#include "tests/support/choosertesting.h"
#include "tests/support/testenv.h"
#include "tests/support/testfaults.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace ChooserFixture;

namespace {
// Reads one field of each row the list shows at the moment, in row order, as text, so a test can
// compare the codes left after a filter or reload with an expected list; an empty list gives an
// empty QStringList.
QStringList column(const ChooserList &list, const QString &field)
{
    QStringList out;
    for (int r = 0; r < list.count(); ++r)
        out << list.value(r, field).toString();
    return out;
}
} // namespace

// Each private slot is one QTest function, run in declaration order; a slot ending in _data
// supplies the rows of the function of the same name.
class TestChooserLists : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test row. A TSKD customer pick leaves T in ReceiptReloadBills, and
    // customerPicks expects the string empty for every other tag, so both reload strings are
    // cleared to keep one row's pick from showing in the next.
    void cleanup()
    {
        ReceiptReloadBills.clear();
        PaymentReloadBills.clear();
    }

    // Pairs typed text with the goods codes still listed under the root key. Pinyin matches
    // whatever its case, and any part of a code matches ('00' is in all three codes). The barcode
    // is not searched, text that spans code and name matches nothing, and % is taken as a
    // character, not as a wildcard.
    void filterMatchesAnyNamedFieldWithoutCase_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("empty shows all") << "" << QStringList{"1001", "1002", "2001"};
        QTest::newRow("pinyin typed in lower case") << "bg" << QStringList{"1001"};
        QTest::newRow("code part") << "00" << QStringList{"1001", "1002", "2001"};
        QTest::newRow("name") << "牛" << QStringList{"1002"};
        QTest::newRow("barcode is not a filter field") << "6903" << QStringList{};
        QTest::newRow("never across two fields") << "1001苏" << QStringList{};
        QTest::newRow("wildcards are text") << "%" << QStringList{};
    }
    void filterMatchesAnyNamedFieldWithoutCase()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, codes);
        TestHome home;
        addShop(home.dm().db(), true);
        GoodsTreeChooserList list;
        // The tester checks every row insertion and removal that the reload and the filter report,
        // so a filter that changes rows without the proper model signals fails the test.
        QAbstractItemModelTester tester(&list);
        list.reload(home.dm().db(), GoodsChooserTree::RootKey);
        list.setFilterText(text);
        QCOMPARE(column(list, QStringLiteral("BM")), codes);
    }

    void filterNarrowsAndWidensAndOutlivesReload()
    {
        TestHome home;
        addShop(home.dm().db(), true);
        GoodsTreeChooserList list;
        QAbstractItemModelTester tester(&list);
        list.reload(home.dm().db(), GoodsChooserTree::RootKey);
        // Traced on codes 1001, 1002 and 2001: '1' is in all three, '10' drops 2001, and '1002'
        // leaves one.
        list.setFilterText(QStringLiteral("1"));
        QCOMPARE(column(list, QStringLiteral("BM")), (QStringList{"1001", "1002", "2001"}));
        list.setFilterText(QStringLiteral("10"));
        QCOMPARE(column(list, QStringLiteral("BM")), (QStringList{"1001", "1002"}));
        // '100' is set and at once replaced, so the list must go straight from the '100' rows to
        // the '1002' row without the test looking in between.
        list.setFilterText(QStringLiteral("100"));
        list.setFilterText(QStringLiteral("1002"));
        QCOMPARE(column(list, QStringLiteral("BM")), (QStringList{"1002"}));
        // '20' does not extend '1002', so the filter must widen back before it narrows, bringing
        // back 2001, which the earlier text hid.
        list.setFilterText(QStringLiteral("20"));
        QCOMPARE(column(list, QStringLiteral("BM")), (QStringList{"2001"}));
        // Another category keeps the typed filter.
        list.setFilterText(QStringLiteral("0"));
        // Reload with category 01 under filter '0': 1001 and 1002 are both in 01 and both contain
        // '0', while 2001 lies outside the category.
        list.reload(home.dm().db(), QStringLiteral("01"));
        QCOMPARE(list.filterText(), QStringLiteral("0"));
        QCOMPARE(column(list, QStringLiteral("BM")), (QStringList{"1001", "1002"}));
        // An empty QString clears the filter, leaving the two goods of category 01.
        list.setFilterText(QString());
        QCOMPARE(list.count(), 2);
    }

    // Keys select goods by the prefix of their category code: 01 takes the goods of 0101 as well
    // as its own, and no category code starts with 9.
    void treeNodesAndCategoryPrefix_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("root: every goods with a category") << "%" << QStringList{"1001", "1002", "2001"};
        QTest::newRow("category takes its sub-categories") << "01" << QStringList{"1001", "1002"};
        QTest::newRow("sub-category") << "0101" << QStringList{"1001"};
        QTest::newRow("no such category") << "9" << QStringList{};
    }
    void treeNodesAndCategoryPrefix()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, codes);
        TestHome home;
        addShop(home.dm().db(), true);
        // The seeded shop gives four tree nodes, with the root first under key %. A category
        // node's caption joins its code and name with a dot, and its key is the bare code that
        // reload takes.
        const QVector<GoodsCategoryNode> nodes = GoodsChooserTree::nodes(home.dm().db());
        QCOMPARE(nodes.size(), 4);
        QCOMPARE(nodes.at(0).caption, QStringLiteral("商品类别"));
        QCOMPARE(nodes.at(0).key, QStringLiteral("%"));
        QCOMPARE(nodes.at(2).caption, QStringLiteral("0101.饼干"));
        QCOMPARE(nodes.at(2).key, QStringLiteral("0101"));
        GoodsTreeChooserList list;
        list.reload(home.dm().db(), key);
        QCOMPARE(column(list, QStringLiteral("BM")), codes);
    }

    void categoryWildcardsAreLiteral()
    {
        TestHome home;
        const Database &db = home.dm().db();
        // The third argument is the goods' category. A_1 and AB1 both start with an A followed by
        // one more character, which is exactly what a LIKE pattern A_ would match.
        addGoods(db, QStringLiteral("1"), QStringLiteral("甲"), QStringLiteral("A_1"), QStringLiteral("J"));
        addGoods(db, QStringLiteral("2"), QStringLiteral("乙"), QStringLiteral("AB1"), QStringLiteral("Y"));
        GoodsTreeChooserList list;
        // Only goods 1 may come back, so the underscore in the key is compared as itself.
        list.reload(db, QStringLiteral("A_"));
        QCOMPARE(column(list, QStringLiteral("BM")), QStringList{"1"});
    }

    // The flag decides whether batches at zero quantity are listed; the negative batch N1 and the
    // batch M1 are listed either way.
    void stockTreeZeroQuantityBox_data()
    {
        QTest::addColumn<bool>("showZero");
        QTest::addColumn<QStringList>("batches");
        QTest::newRow("unticked: zero hidden, negative listed") << false << QStringList{"B1", "N1", "M1"};
        QTest::newRow("ticked: zero listed too") << true << QStringList{"B0", "B1", "N1", "M1"};
    }
    void stockTreeZeroQuantityBox()
    {
        QFETCH(bool, showZero);
        QFETCH(QStringList, batches);
        TestHome home;
        addShop(home.dm().db(), true);
        StockTreeChooserList list;
        QAbstractItemModelTester tester(&list);
        list.reload(home.dm().db(), GoodsChooserTree::RootKey, showZero);
        QStringList got = column(list, QStringLiteral("SCPH"));
        // Rows come by goods code; batches of one code in any order.
        std::sort(got.begin(), got.begin() + (showZero ? 2 : 1));
        QCOMPARE(got, batches);
    }

    void stockTreeShowsFormatsAndHidesBatch()
    {
        TestHome home;
        addShop(home.dm().db(), true);
        StockTreeChooserList list;
        // The price format is set before the reload and governs the display text of price columns;
        // it is cleared later to check the unformatted text.
        list.setPriceFormat(QStringLiteral("#0.000"));
        // Category 0101 holds one batch with stock, so row 0 is the only row.
        list.reload(home.dm().db(), QStringLiteral("0101"), false);
        QCOMPARE(list.count(), 1);
        QStringList captions;
        QStringList cells;
        QStringList hidden;
        // One pass over columns(): a hidden column gives its field name, and a visible one gives
        // its caption and the display text of row 0, so captions and cells line up index by index.
        for (int c = 0; c < list.columns().size(); ++c) {
            if (list.columns().at(c).hidden) {
                hidden << list.columns().at(c).field;
                continue;
            }
            captions << list.columns().at(c).caption;
            cells << list.displayText(0, c);
        }
        // The captions of LSJ and SJ1 to SJ5 are expected to be the field names themselves.
        QCOMPARE(captions, (QStringList{"商品编码", "商品名称", "条形码", "型号", "其他属性", "备注", "有效期至", "库存数量",
                                        "库存金额", "LSJ", "SJ1", "SJ2", "SJ3", "SJ4", "SJ5", "类别"}));
        QCOMPARE(hidden, (QStringList{"JX", "PZWH", "CBJJ"}));
        // Cells 6 to 9: the expiry date without its time, the quantity and the amount with two
        // decimals, and LSJ in the three-decimal format set above.
        QCOMPARE(cells.mid(6, 4), (QStringList{"2025-06-30", "5.00", "10.00", "3.500"}));
        const QVector<GridColumn> grid = list.gridColumns();
        // 16 visible columns plus 3 hidden ones give 19 grid columns. Hidden columns stay in the
        // grid with visible false and keep their format, as CBJJ does at index 10.
        QCOMPARE(grid.size(), 19);
        QCOMPARE(grid.at(10).field, QStringLiteral("CBJJ"));
        QVERIFY(!grid.at(10).visible);
        QCOMPARE(grid.at(10).displayFormat, QStringLiteral("#0.000"));
        // Fields without a column stay readable for the pick and the export.
        QCOMPARE(list.value(0, QStringLiteral("SCPH")).toString(), QStringLiteral("B1"));
        // 21 names: the 19 column fields plus SCPH and jp, which have no column.
        QCOMPARE(list.fieldNames(), (QStringList{"SPBM", "SPMC", "TXM", "XH", "JX", "SCCJ", "PZWH", "BZ", "SCPH",
                                                 "YXQZ", "CBJJ", "KCSL", "KCJE", "LSJ", "SJ1", "SJ2", "SJ3", "SJ4",
                                                 "SJ5", "LB", "jp"}));
        list.setPriceFormat(QString());
        // With no price format the value at column 12 reads 3.5, not padded to three decimals.
        QCOMPARE(list.displayText(0, 12), QStringLiteral("3.5"));
        // The item-model interface speaks in field names and field order. Header 0 is SPBM rather
        // than its caption, and model column 8 returns SCPH, the ninth name in fieldNames,
        // although SCPH has no visible column.
        QCOMPARE(list.headerData(0, Qt::Horizontal).toString(), QStringLiteral("SPBM"));
        QCOMPARE(list.index(0, 8).data().toString(), QStringLiteral("B1"));
    }

    // Each row names a caller tag and the calls its registered target should log, in order, before
    // the close callback's entry: the code first, then the name with the reload switch, then
    // balance or points where the caller takes them.
    void customerPicks_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QStringList>("calls");
        // Shared text for the name call; an empty reload= means no reload switch was passed.
        const QString name = QStringLiteral("name=张三 reload=");
        QTest::newRow("sales") << "TXSD" << QStringList{"code=0001", name};
        QTest::newRow("sales return") << "TXTD" << QStringList{"code=0001", name};
        // Only TSKD gets T appended to the reload of the name call, and the balance call comes
        // after it.
        QTest::newRow("receipt: switch before the name, then balance")
            << "TSKD" << QStringList{"code=0001", name + "T", "balance=12.5"};
        QTest::newRow("recharge") << "TCZD" << QStringList{"code=0001", name, "balance=12.5", "points=30"};
        QTest::newRow("redemption") << "TDXD" << QStringList{"code=0001", name, "points=30"};
        QTest::newRow("introducer") << "TTJKH" << QStringList{"code=0001", name};
        QTest::newRow("company") << "TGSXX" << QStringList{"code=0001", name};
        // A lower-case tag finds no registration, so no call is logged; the test still expects the
        // pick to report Written and to close.
        QTest::newRow("tags are case-sensitive") << "tskd" << QStringList{};
    }
    void customerPicks()
    {
        QFETCH(QString, tag);
        QFETCH(QStringList, calls);
        TestHome home;
        // Code 0001, pinyin ZS, balance 12.5 and points 30. These numbers come back in the
        // balance= and points= calls.
        addCustomer(home.dm().db(), QStringLiteral("0001"), QStringLiteral("张三"), QStringLiteral("ZS"), 12.5, 30);
        RecordingTarget target;
        // The registration ends the tag's entry when it goes out of scope, so it is kept in a
        // named local for the whole test.
        auto registration = ChooserTargets::customers().add(tag, &target);
        CustomerChooserList list;
        list.reload(home.dm().db());
        // The lower-case zs finds the pinyin ZS.
        list.setFilterText(QStringLiteral("zs"));
        QCOMPARE(list.count(), 1);
        int closed = 0;
        // The close callback writes into the same log, so the comparison also proves that close
        // runs once, after every write.
        QCOMPARE(list.pick(tag, 0, [&] { target.log << QStringLiteral("close"); ++closed; }), ChooserPick::Written);
        QCOMPARE(target.log, calls + QStringList{"close"});
        QCOMPARE(closed, 1);
        // Only a TSKD pick sets ReceiptReloadBills, to T. The other rows see it empty only because
        // cleanup cleared it between rows.
        QCOMPARE(ReceiptReloadBills, tag == QLatin1String("TSKD") ? QStringLiteral("T") : QString());
    }

    // pickAtCounter writes only for the counter tags and TTJKH, and only the code and name. A
    // back-office tag or a lower-case tag logs nothing but close.
    void counterCustomerPicks_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QStringList>("calls");
        const QStringList codeAndName{"code=0001", "name=张三 reload="};
        QTest::newRow("sale screen") << "TPOSXSD" << codeAndName;
        QTest::newRow("return screen") << "TPOSXTD" << codeAndName;
        QTest::newRow("add-member introducer") << "TTJKH" << codeAndName;
        QTest::newRow("a back-office tag") << "TSKD" << QStringList{};
        QTest::newRow("tags are case-sensitive") << "tposxsd" << QStringList{};
    }
    void counterCustomerPicks()
    {
        QFETCH(QString, tag);
        QFETCH(QStringList, calls);
        TestHome home;
        addCustomer(home.dm().db(), QStringLiteral("0001"), QStringLiteral("张三"), QStringLiteral("ZS"), 12.5, 30);
        RecordingTarget target;
        auto registration = ChooserTargets::customers().add(tag, &target);
        CustomerChooserList list;
        list.reload(home.dm().db());
        QCOMPARE(list.pickAtCounter(tag, 0, [&] { target.log << QStringLiteral("close"); }), ChooserPick::Written);
        QCOMPARE(target.log, calls + QStringList{"close"});
        // A counter pick leaves ReceiptReloadBills untouched, even for tags that write.
        QCOMPARE(ReceiptReloadBills, QString());
        // Once the filter hides every row, the pick of row 0 returns NoRow without running the
        // callback, so 'again' never reaches the log.
        list.setFilterText(QStringLiteral("nobody"));
        QCOMPARE(list.pickAtCounter(tag, 0, [&] { target.log << QStringLiteral("again"); }), ChooserPick::NoRow);
        QCOMPARE(target.log, calls + QStringList{"close"});
    }

    void customerListHasWalkInAndFiltersPhones()
    {
        TestHome home;
        addCustomer(home.dm().db(), QStringLiteral("0001"), QStringLiteral("张三"), QStringLiteral("ZS"), 0, 0,
                     QStringLiteral("13800001111"));
        CustomerChooserList list;
        list.reload(home.dm().db());
        // 999 is listed beside the added member although this test never adds it; shippedRows in
        // the database tests finds it among the shipped rows.
        QCOMPARE(column(list, QStringLiteral("BM")), (QStringList{"0001", "999"}));
        // 0000111 is taken from the middle of 13800001111, so phone numbers are matched on any
        // part.
        list.setFilterText(QStringLiteral("0000111"));
        QCOMPARE(column(list, QStringLiteral("BM")), QStringList{"0001"});
        // lskh matches only the walk-in row and none of the added member's fields.
        list.setFilterText(QStringLiteral("lskh"));
        QCOMPARE(column(list, QStringLiteral("BM")), QStringList{"999"});
        RecordingTarget target;
        auto registration = ChooserTargets::customers().add(QStringLiteral("TXSD"), &target);
        // An empty callback is accepted where no close is wanted. Row 0 under the lskh filter is
        // 999, and it is written like any member.
        list.pick(QStringLiteral("TXSD"), 0, {});
        QCOMPARE(target.log, (QStringList{"code=999", "name=零售客户 reload="}));
    }

    // Supplier tags are compared as written: Tthd is registered and TTHD is unknown. Only TFKD
    // passes T as the reload switch on the name call.
    void supplierPicks_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("purchase receipt") << "TXSD" << QStringList{"code=G01", "name=甲供货商 reload="};
        QTest::newRow("purchase return") << "Tthd" << QStringList{"code=G01", "name=甲供货商 reload="};
        QTest::newRow("payment: switch before the name") << "TFKD" << QStringList{"code=G01", "name=甲供货商 reload=T"};
        QTest::newRow("company") << "TGSXX" << QStringList{"code=G01", "name=甲供货商 reload="};
        QTest::newRow("unknown tag") << "TTHD" << QStringList{};
    }
    void supplierPicks()
    {
        QFETCH(QString, tag);
        QFETCH(QStringList, calls);
        TestHome home;
        addSupplier(home.dm().db(), QStringLiteral("G01"), QStringLiteral("甲供货商"));
        addSupplier(home.dm().db(), QStringLiteral("G02"), QStringLiteral("乙供货商"));
        RecordingTarget target;
        auto registration = ChooserTargets::suppliers().add(tag, &target);
        SupplierChooserList list;
        list.reload(home.dm().db());
        // The lower-case g0 matches both G01 and G02, which stay in code order, so row 0 is G01.
        list.setFilterText(QStringLiteral("g0"));
        QCOMPARE(list.count(), 2);
        QCOMPARE(list.pick(tag, 0, [&] { target.log << QStringLiteral("close"); }), ChooserPick::Written);
        QCOMPARE(target.log, calls + QStringList{"close"});
    }

    void pickOnEmptyListWritesNothing()
    {
        TestHome home;
        addShop(home.dm().db(), true);
        RecordingTarget target;
        auto c = ChooserTargets::customers().add(QStringLiteral("TSKD"), &target);
        auto s = ChooserTargets::suppliers().add(QStringLiteral("TFKD"), &target);
        // The goods-lines registry serves both the stock lists and the quick lists. Every list
        // below is given a target that would log if anything were written.
        auto g = ChooserTargets::goodsLines().add(QStringLiteral("tpdd"), &target);
        bool closed = false;
        const auto close = [&] { closed = true; };

        CustomerChooserList customers;
        customers.reload(home.dm().db());
        customers.setFilterText(QStringLiteral("nobody"));
        QCOMPARE(customers.pick(QStringLiteral("TSKD"), 0, close), ChooserPick::NoRow);
        SupplierChooserList suppliers;
        suppliers.reload(home.dm().db());
        QCOMPARE(suppliers.pick(QStringLiteral("TFKD"), 0, close), ChooserPick::NoRow);
        StockTreeChooserList stock;
        // The filter x hides the stock of category 02, so row 0 does not exist.
        stock.reload(home.dm().db(), QStringLiteral("02"), false);
        stock.setFilterText(QStringLiteral("x"));
        QCOMPARE(stock.pick(QStringLiteral("tpdd"), 0, close), ChooserPick::NoRow);
        QuickStockChooserList quick;
        quick.reloadFor(home.dm().db(), QStringLiteral("tpdd"), QStringLiteral("nothing"));
        QCOMPARE(quick.pick(QStringLiteral("tpdd"), 0, close), ChooserPick::NoRow);
        QuickGoodsChooserList quickGoods;
        // A quick goods list that was never reloaded has no rows; index -1 is refused with NoRow
        // too.
        QCOMPARE(quickGoods.pick(QStringLiteral("tpdd"), -1, close), ChooserPick::NoRow);

        // On the NoRow path no list wrote, closed or set a reload string.
        QVERIFY(target.log.isEmpty());
        QVERIFY(!closed);
        QVERIFY(ReceiptReloadBills.isEmpty());
        QVERIFY(PaymentReloadBills.isEmpty());
    }

    // Goods tree picks take goods-line tags in lower case and edit the current line with the code
    // only. tTXM is written through the goods code entry instead, and txsd belongs to the stock
    // chooser, so it logs nothing but close.
    void goodsTreePicks_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("purchase receipt") << "trkd" << QStringList{"edit", "SPBM=1002", "post"};
        QTest::newRow("sales return") << "txtd" << QStringList{"edit", "SPBM=1002", "post"};
        QTest::newRow("counter return") << "tposxtd" << QStringList{"edit", "SPBM=1002", "post"};
        QTest::newRow("label list: typed into its entry") << "tTXM" << QStringList{"typed=1002"};
        QTest::newRow("stock tag is not this chooser's") << "txsd" << QStringList{};
    }
    void goodsTreePicks()
    {
        QFETCH(QString, tag);
        QFETCH(QStringList, calls);
        TestHome home;
        addShop(home.dm().db(), true);
        RecordingTarget target;
        // The same target sits in both registries, so the logged calls show which one the pick
        // used: edit and post for a goods line, typed= for a code entry.
        auto lines = ChooserTargets::goodsLines().add(tag, &target);
        auto entry = ChooserTargets::goodsCodeEntries().add(tag, &target);
        GoodsTreeChooserList list;
        list.reload(home.dm().db(), QStringLiteral("01"));
        // Under category 01 the rows are 1001 and 1002 in code order, so row 1 is 1002.
        QCOMPARE(list.pick(tag, 1, [&] { target.log << QStringLiteral("close"); }), ChooserPick::Written);
        QCOMPARE(target.log, calls + QStringList{"close"});
    }

    // The stock tree writes the code, the batch and the expiry date, and the date reaches the
    // target as text with its time part.
    void stockTreePicks_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QStringList>("calls");
        const QStringList batch{"SPBM=1001", "SCPH=B1", "YXQZ=2025-06-30 00:00:00"};
        QTest::newRow("sales") << "txsd" << QStringList{"edit"} + batch + QStringList{"post"};
        // The extra JE, SL, XSL and XJE of a stocktake follow YXQZ, with the values of batch B1.
        QTest::newRow("stocktake: book values after the batch")
            << "tpdd" << QStringList{"edit"} + batch + QStringList{"JE=10", "SL=5", "XSL=5", "XJE=2", "post"};
        // Purchase return takes the code only, with no batch or date.
        QTest::newRow("purchase return: code only") << "tthd" << QStringList{"edit", "SPBM=1001", "post"};
        QTest::newRow("counter sale") << "tposxsd" << QStringList{"edit"} + batch + QStringList{"post"};
        // trkd is a goods tree tag, so nothing is written and only close is logged.
        QTest::newRow("goods tag is not this chooser's") << "trkd" << QStringList{};
    }
    void stockTreePicks()
    {
        QFETCH(QString, tag);
        QFETCH(QStringList, calls);
        TestHome home;
        addShop(home.dm().db(), true);
        RecordingTarget target;
        auto registration = ChooserTargets::goodsLines().add(tag, &target);
        StockTreeChooserList list;
        // false hides the zero-quantity batches, leaving B1 as the one row of category 0101.
        list.reload(home.dm().db(), QStringLiteral("0101"), false);
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.pick(tag, 0, [&] { target.log << QStringLiteral("close"); }), ChooserPick::Written);
        QCOMPARE(target.log, calls + QStringList{"close"});
    }

    // Quick stock picks insert a new line rather than edit one, and after close the entry box is
    // reset, which is logged as entry. M1 has no expiry date, so YXQZ is written empty.
    void quickStockPicks_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QStringList>("calls");
        const QStringList batch{"SPBM=2001", "SCPH=M1", "YXQZ="};
        const QStringList tail{"post", "close", "entry"};
        QTest::newRow("sales") << "txsd" << QStringList{"insert"} + batch + tail;
        QTest::newRow("stocktake")
            << "tpdd" << QStringList{"insert"} + batch + QStringList{"JE=42", "SL=7", "XSL=7", "XJE=6"} + tail;
        QTest::newRow("purchase return: batch too") << "tthd" << QStringList{"insert"} + batch + tail;
        // The counter sale takes the code without the batch fields.
        QTest::newRow("counter sale: code only") << "tposxsd" << QStringList{"insert", "SPBM=2001"} + tail;
        // Upper-case TXSD has no registration here, so the pick only closes; it still reports
        // Written.
        QTest::newRow("unknown tag: closes only") << "TXSD" << QStringList{"close"};
    }
    void quickStockPicks()
    {
        QFETCH(QString, tag);
        QFETCH(QStringList, calls);
        TestHome home;
        addShop(home.dm().db(), true);
        RecordingTarget target;
        auto registration = ChooserTargets::goodsLines().add(tag, &target);
        QuickStockChooserList list;
        // The caller tag goes to reloadFor because the batches listed depend on it; mj finds the
        // single batch M1 of goods 2001.
        list.reloadFor(home.dm().db(), tag, QStringLiteral("mj"));
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.pick(tag, 0, [&] { target.log << QStringLiteral("close"); }), ChooserPick::Written);
        // Here close is part of calls and comes before entry, so the whole expected list is
        // compared.
        QCOMPARE(target.log, calls);
    }

    // For sales the zero-quantity batch B0 is listed only when ForbidNegativeStock is F and hidden
    // when it is T; purchase return never lists it, whatever the setting.
    void quickStockListByCaller_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("nofkc");
        QTest::addColumn<QStringList>("batches");
        QTest::newRow("sales lists zero") << "txsd" << "F" << QStringList{"B0", "B1"};
        QTest::newRow("sales with NOFKC") << "txsd" << "T" << QStringList{"B1"};
        QTest::newRow("stocktake with NOFKC") << "tpdd" << "T" << QStringList{"B1"};
        QTest::newRow("purchase return never lists zero") << "tthd" << "F" << QStringList{"B1"};
    }
    void quickStockListByCaller()
    {
        QFETCH(QString, tag);
        QFETCH(QString, nofkc);
        QFETCH(QStringList, batches);
        TestHome home;
        addShop(home.dm().db(), true);
        // The setting is stored before reloadFor, because the rows listed depend on it.
        Settings::setValue(Settings::ForbidNegativeStock, nofkc);
        QuickStockChooserList list;
        // Lower-case text finds the capital pinyin; the barcode is searched too.
        list.reloadFor(home.dm().db(), tag, QStringLiteral("sdb"));
        QCOMPARE(column(list, QStringLiteral("SCPH")), batches);
        // Searching 6901 must list the same batches, found through the barcode.
        list.reloadFor(home.dm().db(), tag, QStringLiteral("6901"));
        QCOMPARE(column(list, QStringLiteral("SCPH")), batches);
    }

    void quickGoodsPicks_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QStringList>("calls");
        // A quick goods pick inserts a line with the code, posts it, closes and resets the entry.
        // tTXM reads the chosen row itself, so only close is logged.
        const QStringList line{"insert", "SPBM=1002", "post", "close", "entry"};
        QTest::newRow("purchase receipt") << "trkd" << line;
        QTest::newRow("sales return") << "txtd" << line;
        QTest::newRow("counter return") << "tposxtd" << line;
        QTest::newRow("label list reads its own row") << "tTXM" << QStringList{"close"};
    }
    void quickGoodsPicks()
    {
        QFETCH(QString, tag);
        QFETCH(QStringList, calls);
        TestHome home;
        addShop(home.dm().db(), true);
        RecordingTarget target;
        auto registration = ChooserTargets::goodsLines().add(tag, &target);
        QuickGoodsChooserList list;
        // n matches only goods 1002.
        list.reloadFor(home.dm().db(), QStringLiteral("n"));
        QCOMPARE(column(list, QStringLiteral("BM")), (QStringList{"1002"}));
        // 69 matches all three goods through their barcodes; row 1 is 1002.
        list.reloadFor(home.dm().db(), QStringLiteral("69"));
        QCOMPARE(list.count(), 3);
        QCOMPARE(list.pick(tag, 1, [&] { target.log << QStringLiteral("close"); }), ChooserPick::Written);
        QCOMPARE(target.log, calls);
    }

    // Only ASCII letters match without regard to case, as in the goods entry; others as typed.
    void quickListsTakeOtherLettersAsTyped()
    {
        TestHome home;
        const Database &db = home.dm().db();
        // The code and the pinyin are in full-width letters, and the category is 02.
        addGoods(db, QStringLiteral("ｍｊ01"), QStringLiteral("毛巾"), QStringLiteral("02"), QStringLiteral("ＭＪ"));
        addStock(db, QStringLiteral("ｍｊ01"), QStringLiteral("B1"), 2, 2, 1);
        QuickGoodsChooserList goods;
        // The full-width lower-case ｍｊ must find the code that holds those same letters.
        goods.reloadFor(db, QStringLiteral("ｍｊ"));
        QCOMPARE(column(goods, QStringLiteral("BM")), QStringList{QStringLiteral("ｍｊ01")});
        QuickStockChooserList stock;
        // Both a part and the whole of the full-width code find the goods in the stock list, which
        // has one batch.
        stock.reloadFor(db, QStringLiteral("txsd"), QStringLiteral("ｍｊ0"));
        QCOMPARE(column(stock, QStringLiteral("SPBM")), QStringList{QStringLiteral("ｍｊ01")});
        stock.reloadFor(db, QStringLiteral("txsd"), QStringLiteral("ｍｊ01"));
        QCOMPARE(column(stock, QStringLiteral("SPBM")), QStringList{QStringLiteral("ｍｊ01")});
    }

    void quickPickInsertsAboveCurrentLine()
    {
        TestHome home;
        addShop(home.dm().db(), true);
        LineTableTarget sales;
        // Three lines, A, B and C, with the cursor on B at index 1.
        sales.lines = {{{"SPBM", "A"}}, {{"SPBM", "B"}}, {{"SPBM", "C"}}};
        sales.current = 1;
        auto registration = ChooserTargets::goodsLines().add(QStringLiteral("txsd"), &sales);
        QuickStockChooserList list;
        list.reloadFor(home.dm().db(), QStringLiteral("txsd"), QStringLiteral("mj"));
        list.pick(QStringLiteral("txsd"), 0, {});
        QCOMPARE(sales.codes(), (QStringList{"A", "2001", "B", "C"}));
        QCOMPARE(sales.current, 1);
        QCOMPARE(sales.posted, 1);
        QVERIFY(sales.entryReset);

        // The tree chooser fills the current line instead; an empty table gets one line.
        LineTableTarget stocktake;
        // A second registration, under tpdd, with its own empty table.
        auto second = ChooserTargets::goodsLines().add(QStringLiteral("tpdd"), &stocktake);
        StockTreeChooserList tree;
        tree.reload(home.dm().db(), QStringLiteral("02"), false);
        tree.pick(QStringLiteral("tpdd"), 0, {});
        QCOMPARE(stocktake.codes(), QStringList{"2001"});
        // XSL 7 and XJE 6 are the book values that the tpdd row of quickStockPicks logs for the
        // same batch.
        QCOMPARE(stocktake.lines.at(0).value("XSL").toDouble(), 7.0);
        QCOMPARE(stocktake.lines.at(0).value("XJE").toDouble(), 6.0);
        // Unlike the quick pick, the tree pick leaves the entry box alone.
        QVERIFY(!stocktake.entryReset);
    }

    // A shop's many members: the first screen at once, the rest while idle, and a filter that
    // finds a member of a later page once it has arrived, without the rows shown moving.
    void longCustomerListArrivesWhileIdle()
    {
        TestHome home;
        Database &db = home.dm().db();
        // The shipped walk-in row is deleted, so the table holds only the 2500 members made below.
        db.execute(QStringLiteral("delete from BM_KH"));
        QVector<QVariantList> members;
        // Codes M00000 to M02499, all with pinyin HY except member 2345. Its ZXY lets a filter
        // find that row only once the later pages have been read.
        for (int i = 0; i < 2500; ++i)
            members.append({QStringLiteral("M%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("会员%1").arg(i),
                            i == 2345 ? QStringLiteral("ZXY") : QStringLiteral("HY")});
        db.insertRows(QStringLiteral("BM_KH"), {QStringLiteral("BM"), QStringLiteral("MC"), QStringLiteral("JP")}, members);
        CustomerChooserList list;
        // The QtTest failure mode turns a model error during the paged reading into a test
        // failure.
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        list.reload(db);
        // The reload returns with the first page only; the rest arrives later.
        QVERIFY(!list.isComplete());
        QVERIFY(list.count() < 2500);
        // zx matches only M02345, which has not been read yet, so nothing shows.
        list.setFilterText(QStringLiteral("zx"));
        QCOMPARE(list.count(), 0);
        // m00 matches M00000 to M00999, 1000 rows, of which only those already read show now.
        list.setFilterText(QStringLiteral("m00"));
        const int shownBefore = list.count();
        const QString firstShown = list.value(0, QStringLiteral("BM")).toString();
        // QTRY_VERIFY keeps the event loop turning, which lets the idle reading finish.
        QTRY_VERIFY(list.isComplete());
        QCOMPARE(list.count(), 1000);
        // The first row shown is still the same, so later pages only add rows behind it.
        QCOMPARE(list.value(0, QStringLiteral("BM")).toString(), firstShown);
        QVERIFY(list.count() > shownBefore);
        list.setFilterText(QStringLiteral("zx"));
        QCOMPARE(column(list, QStringLiteral("BM")), QStringList{QStringLiteral("M02345")});
        list.setFilterText(QString());
        QCOMPARE(list.count(), 2500);
        // The last row is M02499, so rows keep code order across pages.
        QCOMPARE(list.value(2499, QStringLiteral("BM")).toString(), QStringLiteral("M02499"));
    }

    // A page that cannot be read (the server restarted), while idle or as the view scrolls:
    // the list stays incomplete where it stopped and says so once, no view keeps asking, and a
    // pick or the whole list's reading reads on, finding the members past that point.
    void failedPageLeavesTheListIncomplete_data()
    {
        // There are two ways to reach a failing page: the list's own idle reading, or a view
        // calling fetchMore after idle reading has been stopped.
        QTest::addColumn<bool>("whileIdle");
        QTest::newRow("while idle") << true;
        QTest::newRow("as the view scrolls") << false;
    }
    void failedPageLeavesTheListIncomplete()
    {
        QFETCH(bool, whileIdle);
        TestHome home;
        Database &db = home.dm().db();
        db.execute(QStringLiteral("delete from BM_KH"));
        QVector<QVariantList> members;
        for (int i = 0; i < 2500; ++i)
            members.append({QStringLiteral("M%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("会员%1").arg(i),
                            i == 2345 ? QStringLiteral("ZXY") : QStringLiteral("HY")});
        db.insertRows(QStringLiteral("BM_KH"), {QStringLiteral("BM"), QStringLiteral("MC"), QStringLiteral("JP")}, members);
        CustomerChooserList list;
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The spy counts readFailed signals; the first argument of each is the message text.
        QSignalSpy failed(&list, &ChooserList::readFailed);
        list.reload(db);
        // The rows shown after the first page, which the failed read must leave unchanged.
        const int first = list.count();
        {
            // While this object lives, reads of BM_KH fail with the given database message;
            // leaving the block lifts the failure.
            TestFaults::FailedReads away(QStringLiteral("BM_KH"), QStringLiteral("与数据库服务器的连接已中断"));
            if (whileIdle) {
                // Idle reading meets the failure; QTRY_COMPARE runs the event loop until one
                // signal has arrived.
                QTRY_COMPARE(failed.size(), 1);
            } else {
                // With idle reading stopped, only this fetchMore reads, and the failure is
                // reported during the call.
                list.stopReadingWhenIdle();
                QVERIFY(list.canFetchMore({}));
                list.fetchMore({});
                QCOMPARE(failed.size(), 1);
            }
            QCOMPARE(list.count(), first);
            QVERIFY(!list.isComplete());
            // canFetchMore turns false after the failure, so a view stops asking for the broken
            // page.
            QVERIFY(!list.canFetchMore({}));
            // The message must state how many rows were read, first, and carry the database's own
            // text.
            const QString text = failed.first().first().toString();
            QVERIFY2(text.contains(QString::number(first)) && text.contains(QStringLiteral("与数据库服务器的连接已中断")),
                     qPrintable(text));
            // 20 ms of events bring no second signal, so the failure is reported once and not
            // retried.
            QTest::qWait(20);
            QCOMPARE(failed.size(), 1);
            // M02345 lies past the point of failure, so zx finds nothing yet.
            list.setFilterText(QStringLiteral("zx"));
            QCOMPARE(list.count(), 0);
            // readRest still reads against the failing table and lets the DbError through, leaving
            // the list incomplete.
            QVERIFY_THROWS_EXCEPTION(DbError, list.readRest());
            QVERIFY(!list.isComplete());
        }
        // Outside the block the table can be read again, and readRest fetches every page left,
        // starting where reading stopped.
        list.readRest();
        QVERIFY(list.isComplete());
        // The zx filter set earlier still applies and now finds M02345.
        QCOMPARE(column(list, QStringLiteral("BM")), QStringList{QStringLiteral("M02345")});
        list.setFilterText(QString());
        QCOMPARE(list.count(), 2500);
    }

    // The quick stock chooser reads its rows as the view scrolls, by code and batch, and stops
    // at the last one.
    void quickStockListReadsPagesAsTheViewScrolls()
    {
        TestHome home;
        Database &db = home.dm().db();
        QVector<QVariantList> goods;
        QVector<QVariantList> stock;
        // 300 goods with two batches each, B2 inserted before b1, give 600 stock rows.
        for (int i = 0; i < 300; ++i) {
            const QString code = QStringLiteral("Q%1").arg(i, 4, 10, QLatin1Char('0'));
            goods.append({code, QStringLiteral("商品%1").arg(i)});
            stock.append({code, QStringLiteral("B2"), 1});
            stock.append({code, QStringLiteral("b1"), 1});
        }
        db.insertRows(QStringLiteral("BM_SP"), {QStringLiteral("BM"), QStringLiteral("MC")}, goods);
        db.insertRows(QStringLiteral("KC_KCDTB"), {QStringLiteral("SPBM"), QStringLiteral("SCPH"), QStringLiteral("KCSL")}, stock);
        QuickStockChooserList list;
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The lower-case q matches every Q code, and the list starts with its first page only.
        list.reloadFor(db, QStringLiteral("txsd"), QStringLiteral("q"));
        QVERIFY(list.canFetchMore({}));
        const int first = list.count();
        list.fetchMore({});
        QVERIFY(list.count() > first);
        // A view would go on calling fetchMore until canFetchMore says the last row is in.
        while (list.canFetchMore({}))
            list.fetchMore({});
        QCOMPARE(list.count(), 600);
        QStringList expected;
        for (int i = 0; i < 300; ++i) {
            const QString code = QStringLiteral("Q%1").arg(i, 4, 10, QLatin1Char('0'));
            // For each code b1 is expected before B2, although B2 was inserted first and B comes
            // before b by byte value, so the batch order is not plain byte order.
            expected << code + QStringLiteral("/b1") << code + QStringLiteral("/B2");
        }
        QStringList read;
        for (int r = 0; r < list.count(); ++r)
            read << list.value(r, QStringLiteral("SPBM")).toString() + QLatin1Char('/') + list.value(r, QStringLiteral("SCPH")).toString();
        QCOMPARE(read, expected);
    }

    void registrationEndsWithItsWindow()
    {
        RecordingTarget first;
        RecordingTarget second;
        auto &registry = ChooserTargets::customers();
        {
            // Lookups are case-sensitive: txsd finds nothing while TXSD is registered.
            auto a = registry.add(QStringLiteral("TXSD"), &first);
            QCOMPARE(registry.find(QStringLiteral("TXSD")), &first);
            QCOMPARE(registry.find(QStringLiteral("txsd")), nullptr);
            // A second registration of the same tag takes over from the first.
            auto b = registry.add(QStringLiteral("TXSD"), &second);
            QCOMPARE(registry.find(QStringLiteral("TXSD")), &second);
            a.release(); // the earlier window closing leaves the later one registered
            QCOMPARE(registry.find(QStringLiteral("TXSD")), &second);
        }
        // Once both handles are gone at the end of the scope, the tag has no target left.
        QCOMPARE(registry.find(QStringLiteral("TXSD")), nullptr);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, which still gives QTRY and qWait an
// event loop.
QTEST_GUILESS_MAIN(TestChooserLists)
#include "tst_chooserlists.moc"
