#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Small text routines shared by the windows. Widths and cuts count GBK bytes, as the receipt
// printer and the pole display do: a Chinese character is two bytes.
namespace TextUtil {

// Tells a typed quantity from a code in the quick entry boxes.
bool IsNumericText(const QString &text);
// Only "." and digits (several "." allowed), and not empty.
bool IsNumberChars(const QString &text);

// What a number box holds; it decides the words of a refusal.
enum class NumberBox { Amount, Quantity, Number };

// Full-width digits, "．", "－" and "＋", as a Chinese input method types them, become ASCII;
// everything else stays as it is.
QString HalfWidthNumberText(const QString &text);

// The one reading of a number typed into an amount, quantity or other number box. Blanks around
// it are ignored and full-width characters read as HalfWidthNumberText makes them. Only a plain
// decimal number is taken ("12,5", "12abc", "1e3" and an empty box are not), within the amount
// range; the value is quantised to six decimals. False, with the message for the user in
// *error ("请输入正确的金额！", "金额超出范围！", or the quantity's or number's own words).
bool ParseTypedNumber(const QString &text, NumberBox box, double *value, QString *error = nullptr);
// An amount of money typed (a payment, a recharge, a settlement): ParseTypedNumber's amount,
// rounded once to whole cents (Decimal::toCents), so the box shows what is kept.
bool ParseTypedMoney(const QString &text, double *value, QString *error = nullptr);
// What a money box shows once left: the text as typed, unless it held a fraction of a cent;
// then the cents it is kept as ("20.005" -> "20.01"). A text that is no amount stays.
QString KeptMoneyText(const QString &text);
// The refusal of a text that is no number of that box ("请输入正确的金额！", "请输入正确的数值！"),
// also for a number the box does not take (a part against the amount due, a count below 0).
QString TypedNumberRefusal(NumberBox box);

// The refusal of a typed date that does not exist ("2026-02-30"), in a grid cell or a date box.
inline const QString InvalidDateText = QStringLiteral("请输入正确的日期！");

// Fixed-width field of a raw receipt. "L" left-aligns, anything else right-aligns; width 0 keeps
// the value. A cut never splits a two-byte character: a blank takes the half that is left.
QString PadField(const QString &value, int width, const QString &align);
QByteArray PadFieldBytes(const QByteArray &gbkValue, int width, const QString &align);
// The text cut to `width` GBK bytes, as an in-memory list column of that size holds it: ASCII
// takes one byte, any other character two (as a Chinese one does), and a character that does not
// fit whole is left out. Width 0 keeps the text.
QString CutToBytes(const QString &text, int width);

// printf("%<width>.<decimals>f") without the leading blanks; empty for 0 unless forced. The
// decimal value is rounded half up (2.675 -> "2.68"), and a value that rounds to 0 has no sign.
QString FormatAmountText(int width, int decimals, bool force, double value);

// Looks a character up in BM_JP when the code ranges do not know it. Returns its JP text.
using PinyinLookup = std::function<QString(const QString &character)>;

// Initial (capital letter) of one GBK two-byte character by the code-range table; a null QChar
// when the code lies outside every range.
QChar PinyinInitialByRange(unsigned char lead, unsigned char trail);
// The range table, then the lookup; a null QChar when neither knows the character.
QChar GetPinyinInitial(unsigned char lead, unsigned char trail, const PinyinLookup &lookup);
// Initials of a text: Chinese characters become capitals (or nothing), ASCII stays as it is.
QString GetPinyinInitials(const QString &text, const PinyinLookup &lookup);

} // namespace TextUtil
