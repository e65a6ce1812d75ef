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

// Fixed-width field of a raw receipt. "L" left-aligns, anything else right-aligns; width 0 keeps
// the value. A cut never splits a two-byte character: a blank takes the half that is left.
QString PadField(const QString &value, int width, const QString &align);
QByteArray PadFieldBytes(const QByteArray &gbkValue, int width, const QString &align);

// printf("%<width>.<decimals>f") without the leading blanks; empty for 0 unless forced.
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
