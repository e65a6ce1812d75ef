#include "rules/members/memberregistration.h"

#include "rules/masterdata/masterranges.h"

#include "core/database.h"
#include "core/decimal.h"
#include "core/schema.h"
#include "core/textutil.h"

#include <QSqlQuery>

namespace {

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

// The number a code starts with, as the earlier system's val() read it (blanks skipped, then
// the leading digits), as digits without leading zeros; empty when there is none. Kept as text:
// a code may hold more digits than any integer type.
QStringView leadingNumber(QStringView code)
{
    qsizetype i = 0;
    while (i < code.size() && code.at(i).isSpace())
        ++i;
    while (i < code.size() && code.at(i) == QLatin1Char('0'))
        ++i;
    const qsizetype start = i;
    while (i < code.size() && code.at(i) >= QLatin1Char('0') && code.at(i) <= QLatin1Char('9'))
        ++i;
    return code.mid(start, i - start);
}

int compareNumbers(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

QString plusOne(QString digits)
{
    int i = digits.size() - 1;
    while (i >= 0 && digits.at(i) == QLatin1Char('9'))
        digits[i--] = QLatin1Char('0');
    if (i < 0)
        return QLatin1Char('1') + digits;
    digits[i] = QChar(digits.at(i).unicode() + 1);
    return digits;
}

// A number as typed, within the amount range; blanks around it and full-width digits allowed.
bool readNumber(const QString &text, double *value)
{
    return TextUtil::ParseTypedNumber(text, TextUtil::NumberBox::Number, value);
}

double pointsOf(const NewMember &member)
{
    const QString text = member.introducerPoints.trimmed();
    double points = 0;
    if (!text.isEmpty())
        readNumber(text, &points);
    return Decimal::quantize(points);
}

} // namespace

namespace MemberRegistration {

QString proposeCode(const Database &db)
{
    QSqlQuery q = db.exec(QStringLiteral("select BM from BM_KH where BM<>? order by BM asc"),
                          {Schema::WalkInCustomerCode});
    QString greatestCode;
    QString lastCode;
    while (q.next()) {
        lastCode = q.value(0).toString();
        if (compareNumbers(leadingNumber(lastCode), leadingNumber(greatestCode)) > 0)
            greatestCode = lastCode;
    }
    // Below 999 the codes are short serials and the last in text order is taken.
    const QString code = compareNumbers(leadingNumber(greatestCode), u"999") >= 0 ? greatestCode : lastCode;
    if (!allDigits(code))
        return {};
    return plusOne(code).rightJustified(code.size(), QLatin1Char('0')).right(code.size());
}

bool codeExists(const Database &db, const QString &code)
{
    return db.exists(QStringLiteral("select 1 from BM_KH where BM=?"), {code});
}

QString check(const NewMember &member)
{
    if (member.code.trimmed().isEmpty() || member.name.trimmed().isEmpty())
        return MissingCodeOrNameText;
    const QString discount = member.discount.trimmed();
    double value = 1;
    // The discount stored (four decimals) within the members' range: 0 would sell every good for
    // nothing, below 0 pay the buyer to take it.
    if (!discount.isEmpty()
        && (!readNumber(discount, &value)
            || !MasterRanges::problem(QStringLiteral("BM_KH"), QStringLiteral("ZK"), Decimal::roundHalfUp(value, 4))
                    .isEmpty()))
        return BadDiscountText;
    const QString points = member.introducerPoints.trimmed();
    if (!points.isEmpty() && !readNumber(points, &value))
        return BadPointsText;
    if (!points.isEmpty() && Decimal::compare(value, 0) < 0)
        return NegativePointsText;
    return {};
}

double discountOf(const NewMember &member)
{
    const QString text = member.discount.trimmed();
    double value = 1;
    if (!text.isEmpty())
        readNumber(text, &value);
    return Decimal::roundHalfUp(value, 4);
}

QString add(Database &db, const NewMember &member)
{
    if (const QString refusal = check(member); !refusal.isEmpty())
        return refusal;
    const QString code = member.code.trimmed();
    const QString introducer = member.introducerCode.trimmed();
    const double points = pointsOf(member);

    Transaction tx(db);
    if (codeExists(db, code))
        return DuplicateCodeText;
    // Without an introducer the points go to nobody.
    if (!introducer.isEmpty()) {
        // Before the new row exists, so a member cannot introduce itself.
        const int found = db.execute(
            QStringLiteral("update BM_KH set JSRJF = COALESCE(JSRJF, 0) + ?, ZJF = COALESCE(ZJF, 0) + ?, "
                           "SYJF = COALESCE(SYJF, 0) + ? where BM = ?"),
            {points, points, points, introducer});
        if (found == 0)
            return UnknownIntroducerText;
    }
    const QVariant noDate;
    // The account figures start at 0, so later postings add to numbers.
    db.execute(QStringLiteral("insert into BM_KH (BM, MC, KH, JG, ZK, XB, LJ, DH, QTDH, ZJLX, ZJ, QQ, DZ, BZ, "
                              "SR, SRBAK, RQ, JSRBM, JSR, TSJ, LJXF, ZJF, DXJF, SYJF, JSRJF, ZHYE, ZHQK) "
                              "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                              "0, 0, 0, 0, 0, 0, 0)"),
               {code, member.name.trimmed(), member.card, member.priceLevel, discountOf(member), member.sex,
                member.age, member.mobile, member.otherPhone, member.idType, member.idNumber, member.qq,
                member.address, member.remark,
                member.birthday.isValid() && !member.lunarBirthday ? QVariant(member.birthday) : noDate,
                member.birthday.isValid() && member.lunarBirthday ? QVariant(member.birthday) : noDate,
                member.joined, introducer, member.introducerName, member.automaticLevel});
    tx.commit();
    return {};
}

} // namespace MemberRegistration
