/*
 * Works out the code to propose for a new goods, reads the category list and one category's code
 * and points rule, and adds one checked goods row. The window fills its list from categoryNames(),
 * looks up the chosen name with category(), and passes highestCode() to proposeCode() for the
 * suggested code. add() validates the boxes and inserts the row, and text() turns a refused
 * outcome into the message shown. Every function works through the Database or TDM_CS passed in,
 * and only add() writes.
 */
#include "rules/purchases/quicknewgoods.h"

#include "rules/masterdata/masterranges.h"

#include "core/database.h"
#include "core/datamodule.h"
#include "core/textutil.h"

namespace QuickNewGoods {

namespace {

// True only for a non-empty run of ASCII 0 to 9, so other Unicode digits, spaces and signs make it
// false.
bool allDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// A string of digits plus 1, keeping its width: the carry out of the first digit is dropped.
QString incremented(QString digits)
{
    // Walks from the last digit: each 9 becomes 0 and carries left, and the first other digit goes
    // up by one and stops. "0199" gives "0200", and "999" turns wholly into "000".
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits.at(i) != QLatin1Char('9')) {
            digits[i] = QChar(digits.at(i).unicode() + 1);
            return digits;
        }
        digits[i] = QLatin1Char('0');
    }
    return digits;
}

double priceOf(const QString &text)
{
    double value = 0;
    // Text that does not parse as an amount counts as 0, both in the range check and in the row
    // written.
    return TextUtil::ParseTypedNumber(text, TextUtil::NumberBox::Amount, &value) ? value : 0.0;
}

} // namespace

QString proposeCode(const QString &categoryCode, const QString &highestCode)
{
    if (highestCode.isEmpty())
        return {};
    // The prefix matches without case, but the result is built on `categoryCode` as given:
    // category "A01" with highest "a010009" gives "A010010".
    if (highestCode.startsWith(categoryCode, Qt::CaseInsensitive)) {
        if (highestCode.size() <= categoryCode.size())
            return highestCode;
        const QString suffix = highestCode.mid(categoryCode.size());
        return allDigits(suffix) ? categoryCode + incremented(suffix) : QString();
    }
    // A highest code outside the category is counted on whole, so "0042" gives "0043"; any
    // non-digit in it gives empty.
    return allDigits(highestCode) ? incremented(highestCode) : QString();
}

QStringList categoryNames(const Database &db)
{
    QStringList names;
    for (const QSqlRecord &r : db.rows(QStringLiteral("select MC from BM_SPLB order by %1").arg(db.insertionOrder())))
        names << r.value(0).toString();
    return names;
}

std::optional<Category> category(const Database &db, const QString &name)
{
    // If several categories share the name, the first row returned decides.
    const auto rows = db.rows(QStringLiteral("select BM, JFGZ from BM_SPLB where MC=?"), {name});
    if (rows.isEmpty())
        return std::nullopt;
    return Category{rows.first().value(0).toString(), rows.first().value(1).toString()};
}

QString highestCode(const Database &db, const QString &categoryCode)
{
    // The max is taken over the stored text. With no goods the null result converts to an empty
    // string, which proposeCode() turns into an empty proposal.
    return db.scalar(QStringLiteral("select max(BM) from BM_SP where LB=?"), {categoryCode}).toString();
}

QString text(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Added:
        return {};
    case Outcome::NoCategory:
        return QStringLiteral("请选择商品类别！");
    case Outcome::NoCode:
        return QStringLiteral("请输入商品编码！");
    case Outcome::CodeInUse:
        return QStringLiteral("当行编码已存在，请换用别的编码后继续添加！");
    case Outcome::PriceBelowZero:
        return QStringLiteral("进价和零售价不能小于0！");
    }
    // Reached only for a value outside the enum's named cases.
    return {};
}

Outcome add(TDM_CS &dm, const Goods &goods)
{
    // These checks need no database, so they all run before the transaction opens and a refused
    // entry never starts one.
    if (goods.category.isEmpty())
        return Outcome::NoCategory;
    // An empty code would make a goods that every search finds.
    if (goods.code.trimmed().isEmpty())
        return Outcome::NoCode;
    // The goods master's own ranges.
    if (!MasterRanges::problem(QStringLiteral("BM_SP"), QStringLiteral("JJ"), priceOf(goods.purchasePrice)).isEmpty()
        || !MasterRanges::problem(QStringLiteral("BM_SP"), QStringLiteral("LSJ"), priceOf(goods.retailPrice)).isEmpty())
        return Outcome::PriceBelowZero;
    Database &db = dm.db();
    // The existence check and the insert share this transaction; returning CodeInUse leaves
    // without calling commit().
    Transaction tx(db);
    if (db.exists(QStringLiteral("select 1 from BM_SP where BM=?"), {goods.code}))
        return Outcome::CodeInUse;
    // TDZ and TJF are written as the literal 1, JP as the name's pinyin initials, and both prices
    // as the parsed numbers rather than the typed text.
    db.execute(QStringLiteral("insert into BM_SP (BM, MC, JJ, LSJ, TXM, XH, DW, SCCJ, BZ, TDZ, TJF, LB, JP, JFGZ) "
                              "values (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1, ?, ?, ?)"),
               {goods.code, goods.name, priceOf(goods.purchasePrice), priceOf(goods.retailPrice), goods.barcode,
                goods.model, goods.unit, goods.attributes, goods.remark, goods.category,
                dm.pinyinInitials(goods.name), goods.pointsRule});
    tx.commit();
    return Outcome::Added;
}

} // namespace QuickNewGoods
