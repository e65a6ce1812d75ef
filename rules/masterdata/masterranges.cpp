#include "rules/masterdata/masterranges.h"

#include "core/database.h"
#include "core/decimal.h"
#include "core/textutil.h"

#include <QStringList>

namespace {

enum class Range {
    Discount,      // a factor above 0 and at most 1: 1 is full price, 0.9 ten per cent off
    NotNegative,   // a price or points, 0 included
    MoneyPerPoint, // a points rule: empty or a text that is no number falls back to the
                   // company's; a number must be above 0
    WholeMoneyPerPoint, // the company's money per point: a whole number 1 to 10000
};

struct Field
{
    const char *table;
    const char *field;
    const char16_t *caption;
    Range range;
};

const Field Fields[] = {
    {"BM_KH", "ZK", u"折扣率", Range::Discount},
    {"BM_KHJB", "ZK", u"折扣率", Range::Discount},
    {"BM_SP", "JJ", u"进价", Range::NotNegative},
    {"BM_SP", "LSJ", u"零售价", Range::NotNegative},
    {"BM_SP", "SJ1", u"售价一", Range::NotNegative},
    {"BM_SP", "SJ2", u"售价二", Range::NotNegative},
    {"BM_SP", "SJ3", u"售价三", Range::NotNegative},
    {"BM_SP", "SJ4", u"售价四", Range::NotNegative},
    {"BM_SP", "SJ5", u"售价五", Range::NotNegative},
    {"BM_SP", "JFGZ", u"积分规则", Range::MoneyPerPoint},
    {"BM_SPLB", "JFGZ", u"积分规则", Range::MoneyPerPoint},
    {"BM_JFSP", "JF", u"积分", Range::NotNegative},
    {"BM_GSXX", "XJF", u"消费多少元积一分", Range::WholeMoneyPerPoint},
};

bool isEmpty(const QVariant &value)
{
    return value.isNull() || value.toString().trimmed().isEmpty();
}

} // namespace

namespace MasterRanges {

QString problem(const QString &table, const QString &field, const QVariant &value)
{
    const Field *found = nullptr;
    for (const Field &f : Fields) {
        if (table.compare(QLatin1String(f.table), Qt::CaseInsensitive) == 0
            && field.compare(QLatin1String(f.field), Qt::CaseInsensitive) == 0)
            found = &f;
    }
    if (!found || isEmpty(value))
        return {};
    const QString caption = QString::fromUtf16(found->caption);
    double number = 0;
    bool numeric = value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int
                   || value.typeId() == QMetaType::LongLong;
    if (numeric)
        number = Database::toNumber(value);
    else // a signed number typed as text counts as that number
        numeric = TextUtil::ParseTypedNumber(value.toString(), TextUtil::NumberBox::Number, &number);
    switch (found->range) {
    case Range::Discount:
        if (!numeric || Decimal::compare(number, 0) <= 0 || Decimal::compare(number, 1) > 0)
            return caption + QStringLiteral("须是大于0且不大于1的数（1表示不打折，0.9表示九折）");
        break;
    case Range::NotNegative:
        if (!numeric || Decimal::compare(number, 0) < 0)
            return caption + QStringLiteral("不能小于0");
        break;
    case Range::MoneyPerPoint:
        // A text that is no number means the company's money per point.
        if (numeric && Decimal::compare(number, 0) <= 0)
            return caption + QStringLiteral("须大于0（消费多少元积一分）");
        break;
    case Range::WholeMoneyPerPoint:
        if (!numeric || Decimal::compare(number, 1) < 0 || Decimal::compare(number, 10000) > 0
            || !Decimal::equal(number, Decimal::truncate(number, 0)))
            return QStringLiteral("“%1”须是1至10000之间的整数").arg(caption);
        break;
    }
    return {};
}

} // namespace MasterRanges
