/*
 * Text helpers for the counter's boxes and fixed-width output: checks and parses of typed numbers,
 * full-width to ASCII digits, padding and cutting by GBK bytes, amount formatting and pinyin
 * initials. The byte routines work on Gbk::encode's bytes and take a byte of 128 or more as the
 * first of a two-byte character, so characterStarts, PadFieldBytes and GetPinyinInitials step by
 * the same rule. ParseTypedNumber is the one reading of a typed number; ParseTypedMoney and
 * KeptMoneyText build on it and round to cents.
 */
#include "core/textutil.h"

#include "core/decimal.h"
#include "core/gbk.h"

#include <QList>
#include <QRegularExpression>

namespace TextUtil {

bool IsNumericText(const QString &text)
{
    if (text.isEmpty())
        return false;
    int dots = 0;
    int digits = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('.'))
            ++dots;
        else if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++digits;
        else
            return false;
    }
    // "." alone or "..": nothing a caller could turn into a number.
    if (dots > 1 || digits == 0)
        return false;
    // More than one '0' before the dot refuses the text, so "00.5" is no quantity; without a dot
    // the zeros are not counted.
    const int dot = text.indexOf(QLatin1Char('.'));
    if (dot >= 0 && text.left(dot).count(QLatin1Char('0')) > 1)
        return false;
    return true;
}

bool IsNumberChars(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c != QLatin1Char('.') && (c < QLatin1Char('0') || c > QLatin1Char('9')))
            return false;
    }
    return true;
}

QString HalfWidthNumberText(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if ((u >= u'０' && u <= u'９') || u == u'．' || u == u'－' || u == u'＋')
            c = QChar(u - 0xFEE0); // the full-width forms sit 0xFEE0 above ASCII
    }
    return out;
}

namespace {

// Rows follow NumberBox's order (Amount, Quantity, Number); column 0 refuses a text that is no
// number, column 1 a number out of range.
const char16_t *const NumberWords[3][2] = {{u"请输入正确的金额！", u"金额超出范围！"},
                                          {u"请输入正确的数量！", u"数量超出范围！"},
                                          {u"请输入正确的数值！", u"数值超出范围！"}};

} // namespace

QString TypedNumberRefusal(NumberBox box)
{
    return QString::fromUtf16(NumberWords[int(box)][0]);
}

bool ParseTypedNumber(const QString &text, NumberBox box, double *value, QString *error)
{
    // Takes "12", "12.", ".5" and "-3.25"; a sign alone, "1.2.3" or an exponent does not match.
    static const QRegularExpression plain(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    const QString t = HalfWidthNumberText(text).trimmed();
    const bool number = plain.match(t).hasMatch();
    const double v = number ? t.toDouble() : 0.0;
    // A text that matches but lies outside Decimal's range gets the out-of-range words; *value is
    // written only on success.
    if (number && Decimal::inRange(v)) {
        *value = Decimal::quantize(v);
        return true;
    }
    if (error)
        *error = QString::fromUtf16(NumberWords[int(box)][number ? 1 : 0]);
    return false;
}

bool ParseTypedMoney(const QString &text, double *value, QString *error)
{
    double typed = 0;
    // On failure *value keeps what it held; the rounding to cents happens once, after the
    // quantising to six places.
    if (!ParseTypedNumber(text, NumberBox::Amount, &typed, error))
        return false;
    *value = Decimal::toCents(typed);
    return true;
}

QString KeptMoneyText(const QString &text)
{
    double typed = 0;
    if (!ParseTypedNumber(text, NumberBox::Amount, &typed))
        return text;
    const double kept = Decimal::toCents(typed);
    // The typed value against its cents: "20.50" and "+20" come back as typed, "20.005" as the
    // kept 20.01.
    return Decimal::equal(typed, kept) ? text : Decimal::toText(kept);
}

namespace {

bool isLeadByte(unsigned char b)
{
    return b == 0 || b >= 128;
}

// Byte offsets where characters start, so cuts land between characters.
QList<int> characterStarts(const QByteArray &bytes)
{
    QList<int> starts;
    int i = 0;
    while (i < bytes.size()) {
        starts << i;
        // A lead byte that is the last byte counts as a one-byte character, so no step goes past
        // the end.
        i += (isLeadByte(static_cast<unsigned char>(bytes.at(i))) && i + 1 < bytes.size()) ? 2 : 1;
    }
    return starts;
}

} // namespace

QByteArray PadFieldBytes(const QByteArray &value, int width, const QString &align)
{
    if (width <= 0)
        return value;
    if (align == QLatin1String("L")) {
        // Width 2, "A中" (3 bytes): "A" ends at 1, "中" would end at 3 > 2, so the result is "A" and
        // one blank.
        QByteArray padded = value + QByteArray(width, ' ');
        // Keep whole characters within the first `width` bytes.
        int end = 0;
        for (int start : characterStarts(padded)) {
            const int len = (isLeadByte(static_cast<unsigned char>(padded.at(start))) && start + 1 < padded.size()) ? 2 : 1;
            if (start + len > width)
                break;
            end = start + len;
        }
        return padded.left(end) + QByteArray(width - end, ' ');
    }
    // Right alignment keeps the last `width` bytes; width 2, "中A": padded "  中A", from is 3,
    // inside "中", so the first whole start is 4 and the result is one blank and "A".
    QByteArray padded = QByteArray(width, ' ') + value;
    const int from = padded.size() - width;
    // The first whole character at or after `from`.
    int begin = padded.size();
    for (int start : characterStarts(padded)) {
        if (start >= from) {
            begin = start;
            break;
        }
    }
    // Blanks are single bytes, so begin - from blanks plus the tail from begin make exactly
    // `width` bytes.
    return QByteArray(begin - from, ' ') + padded.mid(begin);
}

QString PadField(const QString &value, int width, const QString &align)
{
    if (width <= 0)
        return value;
    return Gbk::decode(PadFieldBytes(Gbk::encode(value), width, align));
}

QString CutToBytes(const QString &text, int width)
{
    // No GBK character takes more than two bytes.
    if (width <= 0 || text.size() * 2 <= width)
        return text;
    // Counted here rather than converted: lists cut a whole year of names.
    int bytes = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A surrogate pair counts once, two bytes by its high half, and a cut lands before the
        // high half, never inside the pair.
        if (c.isLowSurrogate())
            continue;
        const int n = c.unicode() < 0x80 ? 1 : 2;
        // Width 3, "a中b": 1 byte, then 3, then "b" would make 4, so "a中" is returned.
        if (bytes + n > width)
            return text.left(i);
        bytes += n;
    }
    return text;
}

QString FormatAmountText(int, int decimals, bool force, double value)
{
    if (Decimal::isZero(value) && !force)
        return QString();
    // The width only pads with the blanks that are removed again. printf takes a negative
    // precision as none given (six places); past six places the quantised value has only zeros.
    const int places = decimals < 0 ? Decimal::Places : decimals;
    QString text = Decimal::toFixed(value, places);
    if (places > Decimal::Places)
        text += QString(places - Decimal::Places, QLatin1Char('0'));
    return text;
}

QChar PinyinInitialByRange(unsigned char lead, unsigned char trail)
{
    struct Range
    {
        int from;
        int to;
        char letter;
    };
    static constexpr Range ranges[] = {
        {45217, 45252, 'A'}, {45253, 45760, 'B'}, {45761, 46317, 'C'}, {46318, 46825, 'D'},
        {46826, 47009, 'E'}, {47010, 47296, 'F'}, {47297, 47613, 'G'}, {47614, 48118, 'H'},
        {48119, 49061, 'J'}, {49062, 49323, 'K'}, {49324, 49895, 'L'}, {49896, 50370, 'M'},
        {50371, 50613, 'N'}, {50614, 50621, 'O'}, {50622, 50905, 'P'}, {50906, 51386, 'Q'},
        {51387, 51445, 'R'}, {51446, 52217, 'S'}, {52218, 52697, 'T'}, {52698, 52979, 'W'},
        {52980, 53640, 'X'}, {53689, 54480, 'Y'}, {54481, 55289, 'Z'},
    };
    // The two bytes as one GBK code; ranges are tried in order, the first holding it wins, and a
    // code in no range gives a null QChar.
    const int code = lead * 256 + trail;
    for (const Range &r : ranges) {
        if (code >= r.from && code <= r.to)
            return QLatin1Char(r.letter);
    }
    return QChar();
}

QChar GetPinyinInitial(unsigned char lead, unsigned char trail, const PinyinLookup &lookup)
{
    const QChar byRange = PinyinInitialByRange(lead, trail);
    // The lookup runs only for a code no range holds, and only when one is given.
    if (!byRange.isNull() || !lookup)
        return byRange;
    const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    const QString character = Gbk::decode(QByteArray(bytes, 2));
    const QString jp = lookup(character);
    return jp.isEmpty() ? QChar() : jp.at(0);
}

QString GetPinyinInitials(const QString &text, const PinyinLookup &lookup)
{
    const QByteArray bytes = Gbk::encode(text);
    QString out;
    int i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes.at(i));
        if (isLeadByte(b)) {
            if (i + 1 >= bytes.size())
                break; // a lead byte with nothing after it: stop rather than read past the end
            const QChar c = GetPinyinInitial(b, static_cast<unsigned char>(bytes.at(i + 1)), lookup);
            // A Chinese character neither table knows adds nothing, so the initials can be shorter
            // than the text.
            if (!c.isNull())
                out += c;
            i += 2;
        } else {
            out += QLatin1Char(static_cast<char>(b));
            ++i;
        }
    }
    return out;
}

} // namespace TextUtil
