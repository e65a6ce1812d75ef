#pragma once

#include <QDate>
#include <QString>

class Database;

// A member as the add-member dialog takes it: texts as typed, the birthday when one was entered.
struct NewMember
{
    QString code;
    QString name;
    QString card;
    QString priceLevel = QStringLiteral("原价");
    QString discount = QStringLiteral("1"); // empty counts as 1
    QString sex = QStringLiteral("男");
    QString age;
    QString mobile;
    QString otherPhone;
    QString idType;
    QString idNumber;
    QString qq;
    QString address;
    QString remark;
    QDate birthday; // null: none entered
    bool lunarBirthday = false;
    QDate joined;
    QString introducerCode;
    QString introducerName;
    bool automaticLevel = false;
    QString introducerPoints; // points credited to the introducer; empty counts as 0
};

// Registering a new member at the sales desk: the proposed code, the duplicate check, and the
// member written together with the points it earns its introducer.
namespace MemberRegistration {

inline const QString DuplicateCodeText = QStringLiteral("当行会员卡号已存在，请换用别的卡号！");
inline const QString MissingCodeOrNameText = QStringLiteral("请输入客户编码和姓名!");
inline const QString BadDiscountText = QStringLiteral("折扣率须是大于0且不大于1的数（1表示不打折，0.9表示九折）！");
inline const QString BadPointsText = QStringLiteral("为介绍人添加的积分必须是数字！");
// Points are given to the introducer, never taken: a minus would lower another member's points.
inline const QString NegativePointsText = QStringLiteral("为介绍人添加的积分不能小于0！");
inline const QString UnknownIntroducerText = QStringLiteral("介绍人编码不存在，请重新选择介绍人！");

// The next member code: the code with the greatest number (the walk-in customer left out) plus
// 1, or, while no code reaches 999, the last code in text order plus 1; zero-padded to that
// code's length and cut to it from the left ("9999" gives "0000"). Empty when that code is not
// all digits or there is none. Throws DbError.
QString proposeCode(const Database &db);

// A member with exactly this code exists. Throws DbError.
bool codeExists(const Database &db, const QString &code);

// Why the member cannot be written as typed (empty code or name, a discount that is not a
// number above 0, points that are not a number); empty when it can.
QString check(const NewMember &member);

// The discount as stored: four decimals, an empty box is 1. Only for a member check() passed.
double discountOf(const NewMember &member);

// Writes the member and adds the points to the introducer's JSRJF, ZJF and SYJF, in one
// transaction. Returns the refusal (check(), a code that exists, an introducer code without a
// member), with nothing written; empty once written. Throws DbError with nothing written.
QString add(Database &db, const NewMember &member);

} // namespace MemberRegistration
