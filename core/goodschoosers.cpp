/*
 * Feeds the goods and stock chooser windows: each list class sets its columns, reloads its rows
 * from BM_SP (alone or joined to KC_KCDTB stock rows) for a category key or a typed text, and on
 * pick writes the chosen row into the document window registered under the caller's tag. The tree
 * lists filter by the LIKE pattern GoodsChooserTree::categoryPattern builds, while the quick lists
 * take their condition from GoodsLookup and read by pages. Every pick first checks the row, then
 * looks up a target by the tag and writes through the helpers at the top of the file. It then
 * calls close even when nothing was written.
 */
#include "core/goodschoosers.h"

#include "core/choosertargets.h"
#include "core/database.h"
#include "core/goodslookup.h"
#include "core/settings.h"

namespace {
using F = ChooserList::Format;

QString text(const ChooserList &list, int row, const char *field)
{
    return list.value(row, QLatin1String(field)).toString();
}

QVariant dateText(const ChooserList &list, int row, const char *field)
{
    // A null field stays a null QVariant, so the line receives null rather than the empty string
    // toString would give.
    const QVariant v = list.value(row, QLatin1String(field));
    return v.isNull() ? QVariant() : QVariant(v.toString());
}

double number(const ChooserList &list, int row, const char *field)
{
    return Database::toNumber(list.value(row, QLatin1String(field)));
}

// The stock row's fields a stocktake line starts from: counted quantity = book quantity, unit
// price = the batch's average cost.
void writeStocktakeValues(GoodsLineTarget *target, const ChooserList &list, int row)
{
    target->setLineField(QStringLiteral("JE"), number(list, row, "KCJE"));
    target->setLineField(QStringLiteral("SL"), number(list, row, "KCSL"));
    target->setLineField(QStringLiteral("XSL"), number(list, row, "KCSL"));
    target->setLineField(QStringLiteral("XJE"), number(list, row, "CBJJ"));
}

void writeBatch(GoodsLineTarget *target, const ChooserList &list, int row)
{
    target->setLineField(QStringLiteral("SPBM"), text(list, row, "SPBM"));
    target->setLineField(QStringLiteral("SCPH"), text(list, row, "SCPH"));
    // The expiry date goes through dateText: text, or null when the stock row has none.
    target->setLineField(QStringLiteral("YXQZ"), dateText(list, row, "YXQZ"));
}

// The line target of `tag` when the chooser serves that caller.
GoodsLineTarget *lineTarget(const QString &tag, const QStringList &callers)
{
    // Membership is checked before the registry, so a tag outside `callers` never gets a target,
    // even if a window is registered under it.
    return callers.contains(tag) ? ChooserTargets::goodsLines().find(tag) : nullptr;
}

// Documents that take a goods code as a new line.
const QStringList &goodsCallers()
{
    // Built once on first call and shared by every later call; the tree and quick goods lists both
    // test tags against it.
    static const QStringList callers{QStringLiteral("trkd"), QStringLiteral("txtd"), QStringLiteral("tposxtd")};
    return callers;
}

const QStringList &stockCallers()
{
    // Callers whose lines take a stock row; membership decides whether the stock tree and quick
    // stock picks write anything at all.
    static const QStringList callers{QStringLiteral("txsd"), QStringLiteral("tpdd"), QStringLiteral("tthd"),
                                     QStringLiteral("tposxsd")};
    return callers;
}

// A stock row onto the current line: the caller `codeOnly` takes just the code, the others the
// batch, a stocktake also the book values.
void writeStockLine(GoodsLineTarget *target, const QString &tag, QLatin1String codeOnly, const ChooserList &list,
                    int row)
{
    // Traced: the stock tree list passes tthd, so tthd gets the code only, tpdd the batch plus
    // stocktake values, and txsd and tposxsd the batch. The quick stock list passes tposxsd, so
    // there tthd gets the batch.
    if (tag == codeOnly) {
        target->setLineField(QStringLiteral("SPBM"), text(list, row, "SPBM"));
    } else {
        writeBatch(target, list, row);
        if (tag == QLatin1String("tpdd"))
            writeStocktakeValues(target, list, row);
    }
}

// Ends with a space so reload can append its where clause directly; s.JP is aliased to lowercase
// jp, the name StockTreeChooserList filters by.
const QString StockColumnsSql = QStringLiteral(
    "select k.SPBM, s.MC as SPMC, s.TXM, s.XH, s.JX, s.SCCJ, s.PZWH, s.BZ, k.SCPH, k.YXQZ, k.CBJJ, "
    "k.KCSL, k.KCJE, s.LSJ, s.SJ1, s.SJ2, s.SJ3, s.SJ4, s.SJ5, s.LB, s.JP as jp "
    "from BM_SP s join KC_KCDTB k on k.SPBM = s.BM ");
} // namespace

namespace GoodsChooserTree {

QVector<GoodsCategoryNode> nodes(const Database &db)
{
    // The root comes first under RootKey, then one node per category in code order; a category
    // with code 01 and name X gets the caption "01.X".
    QVector<GoodsCategoryNode> out{{RootKey, QStringLiteral("商品类别")}};
    for (const QSqlRecord &r : db.rows(QStringLiteral("select BM, MC from BM_SPLB order by BM"))) {
        const QString bm = r.value(0).toString();
        out.append({bm, bm + QLatin1Char('.') + r.value(1).toString()});
    }
    return out;
}

QString categoryPattern(const QString &key)
{
    // The root key is returned unescaped, so its % stays a wildcard and matches any non-null LB;
    // escaping it would match only a literal %.
    if (key == RootKey)
        return RootKey;
    // Example: key 01 becomes 01%, which matches 01 itself and 0101, 0102 and every other code
    // starting with it.
    return Database::escapeLike(key) + QLatin1Char('%');
}

} // namespace GoodsChooserTree

GoodsTreeChooserList::GoodsTreeChooserList(QObject *parent)
    : ChooserList(parent)
{
    setColumns({{QStringLiteral("BM"), QStringLiteral("商品编码")},
                {QStringLiteral("MC"), QStringLiteral("商品名称")},
                {QStringLiteral("TXM"), QStringLiteral("条形码")},
                {QStringLiteral("XH"), QStringLiteral("型号")},
                {QStringLiteral("DW"), QStringLiteral("单位")},
                {QStringLiteral("JX"), QStringLiteral("剂型"), F::Plain, true},
                {QStringLiteral("SCCJ"), QStringLiteral("其他属性")},
                {QStringLiteral("BZ"), QStringLiteral("备注")},
                {QStringLiteral("JJ"), QStringLiteral("进价"), F::Price, true},
                {QStringLiteral("LSJ"), QStringLiteral("零售价"), F::Price},
                {QStringLiteral("SJ1"), QStringLiteral("售价一"), F::Price},
                {QStringLiteral("SJ2"), QStringLiteral("售价二"), F::Price},
                {QStringLiteral("SJ3"), QStringLiteral("售价三"), F::Price},
                {QStringLiteral("SJ4"), QStringLiteral("售价四"), F::Price},
                {QStringLiteral("SJ5"), QStringLiteral("售价五"), F::Price},
                {QStringLiteral("JP"), QStringLiteral("简拼")},
                {QStringLiteral("LB"), QStringLiteral("类别")}});
    setFilterFields({QStringLiteral("BM"), QStringLiteral("MC"), QStringLiteral("JP")});
}

void GoodsTreeChooserList::reload(const Database &db, const QString &categoryKey)
{
    // The escape clause names backslash, so the wildcards escaped in a category code match
    // literally; the single placeholder takes the pattern.
    load(db,
         QStringLiteral("select BM, MC, TXM, XH, DW, JX, SCCJ, BZ, JJ, LSJ, SJ1, SJ2, SJ3, SJ4, SJ5, JP, LB "
                        "from BM_SP where LB like ? escape '\\' order by BM"),
         {GoodsChooserTree::categoryPattern(categoryKey)});
}

ChooserPick GoodsTreeChooserList::pick(const QString &tag, int row, const std::function<void()> &close) const
{
    // A row out of range returns NoRow before any write and without calling close.
    if (row < 0 || row >= count())
        return ChooserPick::NoRow;
    const QString code = text(*this, row, "BM");
    // tTXM hands the code to the code-entry registry instead of a document line; any other tag
    // must be listed in goodsCallers.
    if (tag == QLatin1String("tTXM")) {
        if (GoodsCodeEntryTarget *entry = ChooserTargets::goodsCodeEntries().find(tag))
            entry->enterGoodsCode(code);
    } else if (GoodsLineTarget *target = lineTarget(tag, goodsCallers())) {
        // Opening the current line, writing its SPBM and posting it run in this order on the same
        // target.
        target->beginCurrentLine();
        target->setLineField(QStringLiteral("SPBM"), code);
        target->postLine();
    }
    // close runs and Written is returned even when no target took the code, as for an unknown tag.
    if (close)
        close();
    return ChooserPick::Written;
}

StockTreeChooserList::StockTreeChooserList(QObject *parent)
    : ChooserList(parent)
{
    setColumns({{QStringLiteral("SPBM"), QStringLiteral("商品编码")},
                {QStringLiteral("SPMC"), QStringLiteral("商品名称")},
                {QStringLiteral("TXM"), QStringLiteral("条形码")},
                {QStringLiteral("XH"), QStringLiteral("型号")},
                {QStringLiteral("JX"), QStringLiteral("剂型"), F::Plain, true},
                {QStringLiteral("SCCJ"), QStringLiteral("其他属性")},
                {QStringLiteral("PZWH"), QStringLiteral("备注"), F::Plain, true},
                {QStringLiteral("BZ"), QStringLiteral("备注")},
                {QStringLiteral("YXQZ"), QStringLiteral("有效期至"), F::Date},
                {QStringLiteral("KCSL"), QStringLiteral("库存数量"), F::Fixed2},
                {QStringLiteral("CBJJ"), QStringLiteral("成本均价"), F::Price, true},
                {QStringLiteral("KCJE"), QStringLiteral("库存金额"), F::Fixed2},
                {QStringLiteral("LSJ"), QStringLiteral("LSJ"), F::Price},
                {QStringLiteral("SJ1"), QStringLiteral("SJ1"), F::Price},
                {QStringLiteral("SJ2"), QStringLiteral("SJ2"), F::Price},
                {QStringLiteral("SJ3"), QStringLiteral("SJ3"), F::Price},
                {QStringLiteral("SJ4"), QStringLiteral("SJ4"), F::Price},
                {QStringLiteral("SJ5"), QStringLiteral("SJ5"), F::Price},
                {QStringLiteral("LB"), QStringLiteral("类别")}});
    // Lowercase jp matches the alias StockColumnsSql gives s.JP, not the goods table's own column
    // name.
    setFilterFields({QStringLiteral("SPBM"), QStringLiteral("SPMC"), QStringLiteral("jp")});
}

void StockTreeChooserList::reload(const Database &db, const QString &categoryKey, bool showZero)
{
    // The category pattern binds to the one placeholder, followed by the optional zero filter and
    // then the order. Example: showZero false gives where LB like ? escape '\' and k.KCSL <> 0
    // order by k.SPBM asc.
    QString sql = StockColumnsSql + QStringLiteral("where LB like ? escape '\\'");
    if (!showZero)
        sql += QStringLiteral(" and k.KCSL <> 0");
    sql += QStringLiteral(" order by k.SPBM asc");
    load(db, sql, {GoodsChooserTree::categoryPattern(categoryKey)});
}

ChooserPick StockTreeChooserList::pick(const QString &tag, int row, const std::function<void()> &close) const
{
    if (row < 0 || row >= count())
        return ChooserPick::NoRow;
    // Only tags in stockCallers get a target; the row is still reported Written and close still
    // runs otherwise.
    if (GoodsLineTarget *target = lineTarget(tag, stockCallers())) {
        target->beginCurrentLine();
        writeStockLine(target, tag, QLatin1String("tthd"), *this, row);
        target->postLine();
    }
    if (close)
        close();
    return ChooserPick::Written;
}

QuickStockChooserList::QuickStockChooserList(QObject *parent)
    : ChooserList(parent)
{
    setColumns({{QStringLiteral("SPBM"), QStringLiteral("编码")},
                {QStringLiteral("SPMC"), QStringLiteral("名称")},
                {QStringLiteral("TXM"), QStringLiteral("TXM")},
                {QStringLiteral("XH"), QStringLiteral("XH")},
                {QStringLiteral("SCCJ"), QStringLiteral("SCCJ")},
                {QStringLiteral("YXQZ"), QStringLiteral("YXQZ"), F::Date},
                {QStringLiteral("KCSL"), QStringLiteral("KCSL"), F::Fixed2},
                {QStringLiteral("BZ"), QStringLiteral("BZ")},
                {QStringLiteral("LSJ"), QStringLiteral("LSJ"), F::Price},
                {QStringLiteral("SJ1"), QStringLiteral("SJ1"), F::Price},
                {QStringLiteral("SJ2"), QStringLiteral("SJ2"), F::Price},
                {QStringLiteral("SJ3"), QStringLiteral("SJ3"), F::Price},
                {QStringLiteral("SJ4"), QStringLiteral("SJ4"), F::Price},
                {QStringLiteral("SJ5"), QStringLiteral("SJ5"), F::Price},
                {QStringLiteral("JP"), QStringLiteral("简拼")},
                {QStringLiteral("LB"), QStringLiteral("LB")}});
}

void QuickStockChooserList::reloadFor(const Database &db, const QString &tag, const QString &text)
{
    // Zero-quantity rows are always left out for tthd, and for every caller when
    // ForbidNegativeStock is on.
    const bool nonZeroOnly = tag == QLatin1String("tthd") || Settings::isOn(Settings::ForbidNegativeStock);
    QString sql = QStringLiteral(
        "select k.SPBM, s.MC as SPMC, s.TXM, s.XH, s.JX, s.SCCJ, s.BZ, k.KCSL, k.YXQZ, k.SCPH, s.LSJ, s.SJ1, "
        "s.SJ2, s.SJ3, s.SJ4, s.SJ5, s.JP, s.LB, k.CBJJ, k.KCJE "
        "from BM_SP s join KC_KCDTB k on k.SPBM = s.BM where (");
    // The lookup's default aliases s and k are the ones this statement uses; its values are bound
    // in their order.
    const GoodsLookup::Condition found = GoodsLookup::stock(db, text);
    sql += found.sql;
    if (nonZeroOnly)
        sql += QStringLiteral(" and k.KCSL <> 0");
    // Closes the parenthesis opened after where, wrapping the lookup condition and the zero filter
    // together: where (<lookup> and k.KCSL <> 0).
    sql += QLatin1Char(')');
    // Every stock row may match an empty text: a page at a time as the cashier scrolls.
    loadByPages(db, sql, found.values, {QStringLiteral("k.SPBM"), QStringLiteral("k.SCPH")}, false);
}

ChooserPick QuickStockChooserList::pick(const QString &tag, int row, const std::function<void()> &close) const
{
    if (row < 0 || row >= count())
        return ChooserPick::NoRow;
    GoodsLineTarget *target = lineTarget(tag, stockCallers());
    if (target) {
        // A new line is inserted at the current position instead of filling the current line as
        // the tree lists do.
        target->insertLineAtCurrent();
        writeStockLine(target, tag, QLatin1String("tposxsd"), *this, row);
        target->postLine();
    }
    if (close)
        close();
    // The quick entry is reset only after close, and only when a target took the line.
    if (target)
        target->resetQuickEntry();
    return ChooserPick::Written;
}

QuickGoodsChooserList::QuickGoodsChooserList(QObject *parent)
    : ChooserList(parent)
{
    setColumns({{QStringLiteral("BM"), QStringLiteral("编码")},
                {QStringLiteral("MC"), QStringLiteral("名称")},
                {QStringLiteral("TXM"), QStringLiteral("TXM")},
                {QStringLiteral("XH"), QStringLiteral("XH")},
                {QStringLiteral("DW"), QStringLiteral("DW")},
                {QStringLiteral("JX"), QStringLiteral("JX")},
                {QStringLiteral("SCCJ"), QStringLiteral("SCCJ")},
                {QStringLiteral("BZ"), QStringLiteral("BZ")},
                {QStringLiteral("JJ"), QStringLiteral("JJ"), F::Plain, true},
                {QStringLiteral("LSJ"), QStringLiteral("LSJ")},
                {QStringLiteral("SJ1"), QStringLiteral("SJ1")},
                {QStringLiteral("SJ2"), QStringLiteral("SJ2")},
                {QStringLiteral("SJ3"), QStringLiteral("SJ3")},
                {QStringLiteral("SJ4"), QStringLiteral("SJ4")},
                {QStringLiteral("SJ5"), QStringLiteral("SJ5")},
                {QStringLiteral("JP"), QStringLiteral("简拼")},
                {QStringLiteral("LB"), QStringLiteral("LB")}});
}

void QuickGoodsChooserList::reloadFor(const Database &db, const QString &text)
{
    // The default alias BM_SP matches the unaliased table below; the condition is substituted for
    // %1 and its values bound in order, paged by BM.
    const GoodsLookup::Condition found = GoodsLookup::goods(db, text);
    loadByPages(db,
                QStringLiteral("select BM, MC, TXM, XH, DW, JX, SCCJ, BZ, JJ, LSJ, SJ1, SJ2, SJ3, SJ4, SJ5, JP, LB "
                               "from BM_SP where (%1)")
                    .arg(found.sql),
                found.values, {QStringLiteral("BM")}, false);
}

ChooserPick QuickGoodsChooserList::pick(const QString &tag, int row, const std::function<void()> &close) const
{
    if (row < 0 || row >= count())
        return ChooserPick::NoRow;
    // tTXM is not in goodsCallers, so it gets no target here: nothing is written, yet close runs
    // and Written is returned.
    GoodsLineTarget *target = lineTarget(tag, goodsCallers());
    if (target) {
        target->insertLineAtCurrent();
        target->setLineField(QStringLiteral("SPBM"), text(*this, row, "BM"));
        target->postLine();
    }
    if (close)
        close();
    if (target)
        target->resetQuickEntry();
    return ChooserPick::Written;
}
