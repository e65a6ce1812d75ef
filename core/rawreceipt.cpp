/*
 * Turns a sales document into raw GBK receipt bytes laid out by an INI template and sends them to
 * the printer port. load reads the three sections through readSection; if a limit is broken, it
 * stores the reason in `problem` and drops every line. render converts each template line through
 * convertLine, which replaces bracketed placeholders with placeholderValue, then wraps the result
 * in the printer's start and end bytes and caps its size. print renders and hands the bytes to
 * Ports::writePrinterPort. Number fields are right-aligned and may overflow their width; text
 * fields are padded with left alignment.
 */
#include "core/rawreceipt.h"

#include "core/clock.h"
#include "core/decimal.h"
#include "core/gbk.h"
#include "core/inifile.h"
#include "core/paths.h"
#include "core/ports.h"
#include "core/textutil.h"
#include "core/values.h"

namespace {

const QString Left = QStringLiteral("L");
const QString Right = QStringLiteral("R");

// A Count that is not a number leaves `ok` false and gives no lines; a negative Count also gives
// none. Line keys are the prefix and an index ("T0", "T1"), and only the first problem across all
// sections is kept.
QStringList readSection(const IniFile &ini, const QString &section, const QString &prefix, QString *problem)
{
    bool ok = false;
    const QString countText = ini.value(section, QStringLiteral("Count")).trimmed();
    const qlonglong count = countText.toLongLong(&ok);
    if (ok && count > RawReceipt::MaxSectionLines) {
        if (problem->isEmpty())
            *problem = QStringLiteral("小票格式文件 %1 中 [%2] 的 Count=%3 超出范围：每节最多 %4 行。")
                           .arg(ini.path(), section, countText)
                           .arg(RawReceipt::MaxSectionLines);
        return {};
    }
    QStringList lines;
    for (int i = 0; ok && i < count; ++i)
        lines << ini.value(section, prefix + QString::number(i));
    return lines;
}

// A null value prints empty, and numbers go through Decimal::toText rather than the variant's own
// text.
QString plainText(const QVariant &value)
{
    if (value.isNull())
        return QString();
    return Values::isNumber(value) ? Decimal::toText(value.toDouble()) : value.toString();
}

// A number wider than its field overflows it rather than lose a digit; only the zero before
// the decimal point carries nothing and may go ("0.231" -> ".231").
QString numberField(const QString &text, int width, const QString &align)
{
    if (width <= 0)
        return text;
    QString t = text;
    if (t.size() > width) {
        // With a minus sign, the zero that may go sits after it: "-0.5" in width 3 becomes "-.5".
        const int zero = t.startsWith(QLatin1Char('-')) ? 1 : 0;
        // "0.231" in width 4 becomes ".231", which fills the field exactly and is returned without
        // padding.
        if (t.mid(zero, 2) == QLatin1String("0."))
            t.remove(zero, 1);
    }
    // A field at or past its width is returned as it stands, never cut.
    if (t.size() >= width)
        return t;
    return TextUtil::PadField(t, width, align);
}

QString amountField(const QVariant &value, int width)
{
    return numberField(Decimal::toFixed(value.toDouble(), 2), width, Right);
}

QString placeholderValue(const QString &name, int width, const ReceiptDocument &document,
                         const QVariantMap &line)
{
    const QVariantMap &header = document.header;
    // Text fields are padded with left alignment; width 0 is passed on to PadField as it is.
    auto text = [width](const QString &value) { return TextUtil::PadField(value, width, Left); };
    if (name == QLatin1String("id"))
        return text(plainText(header.value(QStringLiteral("ID"))));
    if (name == QLatin1String("now"))
        // The short date and long time of a Chinese desktop, as the main window's clock shows them.
        return text(Clock::now().toString(QStringLiteral("yyyy/M/d H:mm:ss")));
    if (name == QLatin1String("czybm"))
        return text(document.userCode);
    if (name == QLatin1String("khbm"))
        return text(plainText(header.value(QStringLiteral("KHBM"))));
    if (name == QLatin1String("khmc"))
        return text(plainText(header.value(QStringLiteral("KHMC"))));
    if (name == QLatin1String("spbm"))
        return text(plainText(line.value(QStringLiteral("SPBM"))));
    if (name == QLatin1String("spmc"))
        return text(plainText(line.value(QStringLiteral("SPMC"))));
    if (name == QLatin1String("bz"))
        return text(plainText(line.value(QStringLiteral("BZ"))));
    if (name == QLatin1String("sl"))
        return numberField(Decimal::toText(line.value(QStringLiteral("SL")).toDouble()), width, Right);
    if (name == QLatin1String("dj"))
        return amountField(line.value(QStringLiteral("DJ")), width);
    if (name == QLatin1String("je"))
        return amountField(line.value(QStringLiteral("JE")), width);
    if (name == QLatin1String("zje"))
        return amountField(header.value(QStringLiteral("ZJE")), width);
    if (name == QLatin1String("ss"))
        return amountField(header.value(QStringLiteral("SS")), width);
    // Names compare case-sensitively, so "QK" and "JF" must be written in capitals and "[ID]" does
    // not match "id".
    if (name == QLatin1String("QK"))
        return amountField(header.value(QStringLiteral("QK")), width);
    if (name == QLatin1String("JF"))
        return numberField(plainText(header.value(QStringLiteral("JF"))), width, Left);
    // An unknown name prints as itself without the brackets or width: "[foo,5]" prints "foo".
    return name;
}

} // namespace

QString ReceiptTemplate::defaultPath()
{
    return Paths::resolve(QStringLiteral("PrintFormat\\xpjlt.piv"));
}

ReceiptTemplate ReceiptTemplate::load(const QString &path)
{
    const IniFile ini(path);
    ReceiptTemplate layout;
    layout.path = path;
    layout.problem = ini.problem();
    // A file the IniFile could not read returns here with its problem and no sections.
    if (!layout.problem.isEmpty())
        return layout;
    layout.title = readSection(ini, QStringLiteral("Title"), QStringLiteral("T"), &layout.problem);
    layout.data = readSection(ini, QStringLiteral("Data"), QStringLiteral("D"), &layout.problem);
    layout.footer = readSection(ini, QStringLiteral("Footer"), QStringLiteral("F"), &layout.problem);
    // A problem in any section clears all three, so no partial template survives; render refuses
    // it anyway.
    if (!layout.problem.isEmpty())
        layout.title = layout.data = layout.footer = QStringList();
    return layout;
}

namespace RawReceipt {

bool convertLine(const QString &templateLine, const ReceiptDocument &document, const QVariantMap &line,
                 QString *out, QString *error)
{
    QString text = templateLine;
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = text.indexOf(QLatin1Char('['), from);
        if (open < 0)
            break;
        // An unmatched '[' ends the scan, and the rest of the line prints as written.
        const qsizetype close = text.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0)
            break;
        // "[sl, 6]" gives the name "sl" and the width text "6".
        const QString inside = text.mid(open + 1, close - open - 1).trimmed();
        QString name = inside;
        int width = 0;
        const qsizetype comma = inside.indexOf(QLatin1Char(','));
        if (comma >= 0) {
            name = inside.left(comma);
            const QString widthText = inside.mid(comma + 1).trimmed();
            bool ok = false;
            // An empty width, as in "[id,]", fails toInt and is reported.
            width = widthText.toInt(&ok);
            if (!ok) {
                if (error)
                    *error = QStringLiteral("小票格式“%1”中的宽度“%2”不是有效的整数！").arg(templateLine, widthText);
                return false;
            }
            // A width is padding the text grows by: one past any printer's line is refused.
            if (width < 0 || width > MaxWidth) {
                if (error)
                    *error = QStringLiteral("小票格式“%1”中的宽度“%2”超出范围：应为 0 到 %3。")
                                 .arg(templateLine, widthText)
                                 .arg(MaxWidth);
                return false;
            }
        }
        const QString value = placeholderValue(name, width, document, line);
        // The replacement covers both brackets and everything between them.
        text.replace(open, close - open + 1, value);
        // Go on after the value: a "[" in a goods name is printed, not read as a placeholder.
        from = open + value.size();
    }
    *out = text;
    return true;
}

bool render(const ReceiptTemplate &layout, const ReceiptDocument &document, QByteArray *bytes,
            QString *error)
{
    if (!layout.problem.isEmpty()) {
        if (error)
            *error = layout.problem;
        return false;
    }
    QByteArray out = QByteArrayLiteral("\x1C\x26");
    // Only a conversion error is prefixed with the template's path. The size is checked after each
    // line, so the cap stops a receipt in the middle of a section.
    auto section = [&](const QStringList &lines, const QVariantMap &line) {
        for (const QString &templateLine : lines) {
            QString text;
            if (!convertLine(templateLine, document, line, &text, error)) {
                if (error && !layout.path.isEmpty())
                    *error = QStringLiteral("小票格式文件 %1：%2").arg(layout.path, *error);
                return false;
            }
            out += Gbk::encode(text);
            out += "\r\n";
            if (out.size() > MaxReceiptBytes) {
                if (error)
                    *error = QStringLiteral("按小票格式文件 %1 打印的小票超过 %2 MB，未打印。")
                                 .arg(layout.path.isEmpty() ? QStringLiteral("（未命名）") : layout.path)
                                 .arg(MaxReceiptBytes >> 20);
                return false;
            }
        }
        return true;
    };
    // QList::value gives an empty map when currentLine is out of range, so a document without
    // lines still prints its title, with empty line fields.
    const QVariantMap current = document.lines.value(document.currentLine);
    if (!section(layout.title, current))
        return false;
    // The Data section is repeated once for each sales line, in list order.
    for (const QVariantMap &line : document.lines) {
        if (!section(layout.data, line))
            return false;
    }
    // The footer takes the first line's values, or an empty map when there are no lines.
    if (!section(layout.footer, document.lines.value(0)))
        return false;
    // The end bytes are added only after every section has been converted, so a failed render
    // leaves `bytes` untouched.
    out += QByteArrayLiteral("\x1C\x2E");
    *bytes = out;
    return true;
}

bool print(const ReceiptTemplate &layout, const ReceiptDocument &document, QString *error,
           const QString &port)
{
    QByteArray bytes;
    if (!render(layout, document, &bytes, error))
        return false;
    return Ports::writePrinterPort(port, bytes, error);
}

} // namespace RawReceipt
