/*
 * Keeps the goods master rows for one category. selectCategory narrows the list by a category-code
 * pattern and remembers the category's points rule, which startNewRow copies into new rows
 * together with a proposed next code. A typed code is checked against codes in use, and a typed
 * barcode fills empty fields from the goods library when that library is open. Deletion is refused
 * while a line in one of three document-line tables names the goods. Rows are written to BM_SP as
 * they are posted, and the list is read in pages ordered by BM.
 */
#include "rules/masterdata/goodstable.h"

#include "core/database.h"
#include "core/datamodule.h"
#include "core/goodschoosers.h"
#include "core/messages.h"
#include "rules/masterdata/codeproposal.h"

#include <QSqlRecord>

namespace {

// Read a page at a time in code order: 200,000 goods would keep the window from showing for
// over a second.
const QString ListSql = QStringLiteral("select * from BM_SP where (LB like ? escape '\\')");

// Direct mode writes each posted row at once, and BM as the page key lets the base class read the
// list by keyset pages in code order.
MasterTable::Definition goodsList()
{
    MasterTable::Definition d;
    d.table = QStringLiteral("BM_SP");
    d.listSql = ListSql;
    d.listParams = {GoodsTable::RootKey};
    d.mode = MasterTable::Mode::Direct;
    d.pageKeys = {QStringLiteral("BM")};
    return d;
}

// Null or empty text, with no trimming: a field holding only spaces counts as filled, so the
// library leaves it alone.
bool isEmptyValue(const QVariant &v)
{
    return v.isNull() || v.toString().isEmpty();
}

} // namespace

GoodsTable::GoodsTable(TDM_CS &dm, QObject *parent)
    : MasterTable(dm.db(), goodsList(), parent)
    , m_dm(dm)
{
}

// Reads straight from the database and needs no open table, so it can be static.
QVector<GoodsCategory> GoodsTable::categories(const Database &db)
{
    QVector<GoodsCategory> list;
    QSqlQuery q = db.exec(QStringLiteral("select BM, MC from BM_SPLB order by BM"));
    while (q.next())
        list.append({q.value(0).toString(), q.value(1).toString()});
    return list;
}

// The rule is read before anything changes, so a failing read leaves the selected category as it
// was; the root has no rule and clears it.
void GoodsTable::selectCategory(const QString &key)
{
    QString rule;
    if (key != RootKey)
        rule = db().scalar(QStringLiteral("select JFGZ from BM_SPLB where BM=?"), {key}).toString();
    setList(ListSql, {GoodsChooserTree::categoryPattern(key)});
    m_key = key;
    m_rule = rule;
    // reload re-runs the list with the new pattern and drops every unsaved row.
    reload();
}

bool GoodsTable::startNewRow(int row, const QString &lastCode)
{
    // The root is no category, so there is nothing to file the row under.
    if (atRoot())
        return false;
    // assignValue skips acceptEdit, so neither the proposed code nor the category is checked
    // against codes in use here; the range check in setData still applies.
    assignValue(row, QStringLiteral("LB"), m_key);
    const QString code = CodeProposal::afterInCategory(lastCode, m_key);
    // An empty proposal stays null, so the row cannot be written until a code is typed.
    assignValue(row, QStringLiteral("BM"), code.isEmpty() ? QVariant() : QVariant(code));
    assignValue(row, QStringLiteral("TDZ"), 1);
    assignValue(row, QStringLiteral("TJF"), 1);
    // A null value is left out of the insert, so a category without a rule leaves the column to
    // the table's default.
    assignValue(row, QStringLiteral("JFGZ"), m_rule.isEmpty() ? QVariant() : QVariant(m_rule));
    return true;
}

bool GoodsTable::pasteRow(int row, const QString &sourceCode)
{
    const auto stored = db().rows(QStringLiteral("select * from BM_SP where BM=?"), {sourceCode});
    if (stored.isEmpty())
        return false;
    const QSqlRecord &from = stored.first();
    for (int i = 0; i < from.count(); ++i) {
        const QString field = from.fieldName(i);
        // The key and the server's surrogate key are skipped, so the pasted row keeps its own
        // code; every other value passes through setData and its range check.
        if (field.compare(definition().keyField, Qt::CaseInsensitive) != 0 && !Database::isSurrogateKey(field))
            assignValue(row, field, from.value(i));
    }
    return true;
}

int GoodsTable::clearAll(Database &db)
{
    return db.execute(QStringLiteral("delete from BM_SP"));
}

QString GoodsTable::usageRefusal(const Database &db, const QString &goodsCode)
{
    static const QList<QPair<QString, QString>> lineTables{{QStringLiteral("RKD_MX"), QStringLiteral("入库单")},
                                                            {QStringLiteral("XSD_MX"), QStringLiteral("销售单")},
                                                            {QStringLiteral("PDD_MX"), QStringLiteral("盘点单")}};
    // The tables are tried in order, and the first one holding a line with the code names the
    // refusal; when none does, the empty text lets the delete go ahead.
    for (const auto &[table, kind] : lineTables) {
        if (db.exists(QStringLiteral("select 1 from %1 where SPBM=? limit 1").arg(table), {goodsCode}))
            return QStringLiteral("当前商品在") + kind + QStringLiteral("使用过，无法删除！");
    }
    return {};
}

QString GoodsTable::deleteRefusal(const QVariant &key)
{
    // removeRow calls this before it deletes; in direct mode the call runs inside the delete's
    // transaction.
    return usageRefusal(db(), key.toString());
}

bool GoodsTable::acceptEdit(int row, const QString &field, const QVariant &value)
{
    // Only the code is checked; every other field is accepted here and left to the range check.
    if (field.compare(QLatin1String("BM"), Qt::CaseInsensitive) != 0)
        return true;
    // Passing the row lets an unchanged code through without asking whether it is in use.
    return acceptTypedCode(m_dm, QStringLiteral("BM_SP"), row, field, value);
}

void GoodsTable::fieldEdited(int row, const QString &field)
{
    // Only an edit of the barcode triggers the lookup, and only while the data module's library
    // flag is "T".
    if (field.compare(QLatin1String("TXM"), Qt::CaseInsensitive) != 0 || m_dm.GoodsLibraryOpen != QLatin1String("T"))
        return;
    try {
        fillFromLibrary(row, value(row, field).toString());
    } catch (const DbError &e) {
        // The barcode stays; the library could not be read.
        Messages::error(e.text());
    }
}

void GoodsTable::fillFromLibrary(int row, const QString &barcode)
{
    const auto found = m_dm.goodsLibrary().rows(QStringLiteral("select * from bm_sp where txm=?"), {barcode});
    // An unknown barcode changes nothing.
    if (found.isEmpty())
        return;
    const QSqlRecord &library = found.first();
    // A field is filled only when the library record has it and the row's cell is empty, so
    // anything typed before the barcode is kept.
    for (const char *field : {"MC", "XH", "DW", "SCCJ"}) {
        const QString name = QString::fromLatin1(field);
        if (library.indexOf(name) >= 0 && isEmptyValue(value(row, name)))
            assignValue(row, name, library.value(name));
    }
    if (library.indexOf(QStringLiteral("LSJ")) >= 0) {
        const QVariant price = value(row, QStringLiteral("LSJ"));
        // A price of 0 counts as unset: a row with LSJ 0 takes the library's price, while one with
        // 12.5 keeps its own.
        if (isEmptyValue(price) || Database::toNumber(price) == 0)
            assignValue(row, QStringLiteral("LSJ"), library.value(QStringLiteral("LSJ")));
    }
}
