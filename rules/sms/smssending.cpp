/*
 * Works out the SMS window's rules without widgets. It counts characters from GBK bytes, prepares
 * the bytes the gateway receives, and turns the stored password into hex and back. It also tidies
 * number lists, builds the reply texts, and reads and writes the [dxqf] settings through Settings.
 * The password round trip is paired: saveAccount() and savePassword() store scrambleToHex(), and
 * loadAccount() reverses it with unscrambleHex().
 */
#include "rules/sms/smssending.h"

#include "core/gbk.h"
#include "core/settings.h"

#include <QSet>

namespace SmsSending {

namespace {

// Both directions use these bytes in turn by position, so changing them makes every stored
// password read back wrong.
constexpr unsigned char ScrambleKey[8] = {0x3A, 0xD1, 0x5C, 0x7E, 0x09, 0xB4, 0xF2, 0x68};

// A key read as the window reads it: empty or missing takes the default, which is written back.
QString readOrInit(const Settings::Key &key, const QString &fallback)
{
    // Asking with an empty default means a missing key and an empty key both reach the write-back.
    const QString value = Settings::value(key, QString());
    if (!value.isEmpty())
        return value;
    Settings::setValue(key, fallback);
    return fallback;
}

} // namespace

Count count(const QString &message, const QString &signature)
{
    // The "【】" is added so the count includes the brackets that signedMessage() puts around the
    // signature.
    const QByteArray bytes = Gbk::encode(message + signature + QStringLiteral("【】"));
    int single = 0;
    int high = 0;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        // Example: message "ab" with signature "店" gives 2 single bytes and 6 high bytes (two each
        // for 店, 【 and 】), so 2 + 6/2 = 5 characters.
        if (c >= 127)
            ++high;
        else if (c >= 32)
            ++single;
    }
    Count result;
    result.characters = single + high / 2;
    // This is a ceiling division: 70 characters make 1 part, 71 make 2, and 0 make 0.
    result.parts = result.characters / PartSize + (result.characters % PartSize ? 1 : 0);
    return result;
}

QString counterText(const Count &count)
{
    return QStringLiteral("您已输入了%1个字符。分为%2条发送（70字符/条）字数会加“公司名称”")
        .arg(count.characters)
        .arg(count.parts);
}

QByteArray encodeForGateway(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    // Only the bytes A to Z change. The bytes of multi-byte UTF-8 characters are all outside that
    // range and stay as they are.
    for (char &c : bytes)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return bytes;
}

QString signedMessage(const QString &message, const QString &signature)
{
    return message + QStringLiteral("【") + signature + QStringLiteral("】");
}

QString scrambleToHex(const QString &password)
{
    const QByteArray bytes = password.toUtf8();
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out += char(static_cast<unsigned char>(bytes.at(i)) ^ ScrambleKey[i % 8]);
    return QString::fromLatin1(out.toHex().toUpper());
}

QString unscrambleHex(const QString &hex)
{
    const qsizetype pairs = hex.size() / 2;
    QByteArray out;
    for (qsizetype i = 0; i < pairs; ++i) {
        bool ok = false;
        const uint byte = hex.mid(i * 2, 2).toUInt(&ok, 16);
        // toUInt() accepts blanks around the digits, so a pair such as " A" would pass without
        // this check. Any bad pair gives an empty result.
        if (!ok || hex.at(i * 2).isSpace() || hex.at(i * 2 + 1).isSpace())
            return {};
        out += char(byte ^ ScrambleKey[i % 8]);
    }
    return QString::fromUtf8(out);
}

// For example, an 11-character number starting with "1" is taken, and a 10-character one is not.
bool takesPhone(const QString &phone) { return phone.startsWith(QLatin1Char('1')) && phone.size() > 10; }

QStringList removeDuplicates(const QStringList &lines)
{
    QStringList kept;
    kept.reserve(lines.size());
    // The set makes each lookup constant time, while `kept` holds the order of first appearance.
    QSet<QString> seen;
    seen.reserve(lines.size());
    for (const QString &line : lines) {
        if (seen.contains(line))
            continue;
        seen.insert(line);
        kept.append(line);
    }
    return kept;
}

QStringList importedNumbers(const QString &fileText)
{
    QString text = fileText;
    // CRLF is replaced before a lone CR, so one CRLF does not turn into two line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Only the ends are trimmed, so empty lines inside the text stay as empty entries.
    text = text.trimmed();
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char('\n'));
}

QString joinPhones(const QStringList &lines) { return lines.join(QLatin1Char(',')); }

QString balanceText(const SmsGateway::Balance &balance)
{
    return QStringLiteral("总短信条数：") + balance.total + QStringLiteral("   已发送条数：") + balance.sent
           + QStringLiteral("    剩余可用条数：") + balance.left;
}

QString sendCheckRefusal(const QByteArray &checkReply)
{
    // The account error is checked first because that reply is also non-empty and would otherwise
    // be shown as refused content.
    if (SmsGateway::isAccountError(checkReply))
        return QStringLiteral("用户名或密码出错！");
    if (!checkReply.isEmpty())
        return QStringLiteral("您发送的以下内容不合法，请检查并删除：") + QString::fromUtf8(checkReply);
    return {};
}

QString contentCheckText(const QByteArray &checkReply)
{
    if (checkReply.isEmpty())
        return QStringLiteral("内容合法，可以发送");
    return QStringLiteral("您发送的以下内容不合法：") + QString::fromUtf8(checkReply);
}

QString sendResultText(const QByteArray &sendReply)
{
    if (SmsGateway::isSent(sendReply))
        return QStringLiteral("发送成功！");
    return QStringLiteral("发送失败！短信网关的答复：") + QString::fromUtf8(sendReply);
}

Account loadAccount()
{
    Account account;
    account.user = readOrInit(Settings::SmsUser, DefaultUser);
    // The stored text is non-empty here, so hex that will not decode gives an empty password, and
    // nothing is written back.
    account.password = unscrambleHex(readOrInit(Settings::SmsPassword, DefaultScrambledPassword));
    // The signature and the day count fall back to their defaults without writing them back.
    account.signature = Settings::value(Settings::SmsSignature, DefaultSignature);
    account.birthdayDays = Settings::value(Settings::SmsBirthdayDays, DefaultBirthdayDays);
    return account;
}

bool saveAccount(const QString &user, const QString &password, const QString &signature)
{
    // The three keys are passed in one setValues() call, which gives one success result for all of
    // them.
    return Settings::setValues({{Settings::SmsUser, user},
                                {Settings::SmsPassword, scrambleToHex(password)},
                                {Settings::SmsSignature, signature}});
}

bool savePassword(const QString &password) { return Settings::setValue(Settings::SmsPassword, scrambleToHex(password)); }

bool saveBirthdayDays(const QString &days) { return Settings::setValue(Settings::SmsBirthdayDays, days); }

} // namespace SmsSending
