#pragma once

#include "rules/sms/smsgateway.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The rules of the SMS sending window "短信群发" that need no widget: the character counter, the
// text the gateway gets, the scrambled password, the number list and the account settings of
// [dxqf] in Default.ini.
namespace SmsSending {

// Characters per message part, and the count above which the window warns.
inline constexpr int PartSize = 70;
inline constexpr int MaxCharacters = 300;

struct Count
{
    int characters = 0;
    int parts = 0;
    bool overLimit() const { return characters > MaxCharacters; }
};
// The message with the signature and "【】" as GBK bytes: 32..126 count one each, bytes from 127
// up one per pair (an odd one dropped), control bytes nothing.
Count count(const QString &message, const QString &signature);
// "您已输入了N个字符。分为P条发送（70字符/条）字数会加“公司名称”"
QString counterText(const Count &count);
inline const QString OverLimitText = QStringLiteral("字数达到上限不能接着输入。。。。");

// UTF-8 with the ASCII capitals made small, as the gateway takes messages and keywords.
QByteArray encodeForGateway(const QString &text);
// What is sent: the message signed with the company name in "【】".
QString signedMessage(const QString &message, const QString &signature);

// Each password byte XOR the key byte at its place modulo 8, as two capital hex digits.
QString scrambleToHex(const QString &password);
// The reverse; a trailing odd digit is ignored, text that is not hex gives an empty password.
QString unscrambleHex(const QString &hex);

// A member's number is taken when it starts with "1" and has more than 10 characters.
bool takesPhone(const QString &phone);
// The first of equal lines stays, later ones go.
QStringList removeDuplicates(const QStringList &lines);
// A number file: the text trimmed of blanks and line breaks at both ends, then one number a line.
QStringList importedNumbers(const QString &fileText);
// The numbers as the gateway takes them: joined by "," (an empty line is an empty entry).
QString joinPhones(const QStringList &lines);

// Messages of the replies.
QString balanceText(const SmsGateway::Balance &balance);
// The send path: empty when the keyword check lets the message go.
QString sendCheckRefusal(const QByteArray &checkReply);
// "内容检查".
QString contentCheckText(const QByteArray &checkReply);
// After SendMessageStr: success, or the refusal with the gateway's reply.
QString sendResultText(const QByteArray &sendReply);

inline const QString DefaultUser = QStringLiteral("qelvun");
// "88" scrambled.
inline const QString DefaultScrambledPassword = QStringLiteral("02E9");
inline const QString DefaultSignature = QStringLiteral("本店");
inline const QString DefaultBirthdayDays = QStringLiteral("1");

// The gateway account as the window opens it.
struct Account
{
    QString user;
    QString password; // plain
    QString signature;
    QString birthdayDays;
};
// Reads [dxqf]; an empty or missing user name or password writes its default back.
Account loadAccount();
// "保 存": user name, scrambled password and signature in one save.
bool saveAccount(const QString &user, const QString &password, const QString &signature);
bool savePassword(const QString &password);
bool saveBirthdayDays(const QString &days);

} // namespace SmsSending
