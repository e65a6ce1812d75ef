/*
 * Converts between Qt text and GBK bytes with iconv. Each unit that cannot be converted is
 * replaced instead of stopping the conversion. Text files are read as UTF-8 when they decode
 * without error, and as GBK otherwise.
 */
#include "core/gbk.h"

#include <QList>
#include <QStringDecoder>

#include <algorithm>

#include <cerrno>
#include <iconv.h>

namespace {

// Converts with iconv, replacing each unconvertible input unit (`skip` bytes) by `replacement`.
QByteArray convert(const char *to, const char *from, const QByteArray &input, int skip,
                   const QByteArray &replacement)
{
    iconv_t cd = iconv_open(to, from);
    // When iconv offers no such conversion, the result is empty.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QByteArray();
    QByteArray out;
    out.reserve(input.size() * 2 + 8);
    char *in = const_cast<char *>(input.constData());
    size_t inLeft = static_cast<size_t>(input.size());
    char buffer[4096];
    while (inLeft > 0) {
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - outLeft));
        if (rc == static_cast<size_t>(-1)) {
            // The full buffer has already been appended, so conversion resumes into an emptied
            // buffer.
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL (truncated sequence at the end): replace and move on.
            const size_t step = std::min(static_cast<size_t>(skip), inLeft);
            in += step;
            inLeft -= step;
            out.append(replacement);
        }
    }
    char *outPtr = buffer;
    size_t outLeft = sizeof buffer;
    // A call with no input writes any closing bytes the conversion still owes.
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, static_cast<qsizetype>(sizeof buffer - outLeft));
    iconv_close(cd);
    return out;
}

} // namespace

namespace Gbk {

QByteArray encode(const QString &text)
{
    // UTF-32 input so one unconvertible character is skipped as one unit.
    QByteArray utf32;
    utf32.reserve(text.size() * 4);
    // The bytes are laid out low first by hand so they match UTF-32LE whatever the host order,
    // which makes each 4 bytes exactly one character.
    for (const char32_t c : text.toUcs4()) {
        const char bytes[4] = {char(c & 0xff), char((c >> 8) & 0xff), char((c >> 16) & 0xff),
                               char((c >> 24) & 0xff)};
        utf32.append(bytes, 4);
    }
    return convert("GBK", "UTF-32LE", utf32, 4, QByteArrayLiteral("?"));
}

QString decode(const QByteArray &bytes)
{
    // Each byte that GBK cannot decode is skipped on its own and replaced by the given UTF-8
    // sequence.
    const QByteArray utf8 = convert("UTF-8", "GBK", bytes, 1, QByteArrayLiteral("\xEF\xBF\xBD"));
    return QString::fromUtf8(utf8);
}

QString decodeTextFile(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    // Only a UTF-8 error sends the bytes through GBK, so plain ASCII stays on the UTF-8 path.
    if (!utf8.hasError())
        return text;
    return decode(bytes);
}

} // namespace Gbk
