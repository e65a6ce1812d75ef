/*
 * Reads and writes report templates as JSON and maps band types, object kinds and paper names to
 * and from their stored spellings. Writing leaves out values the reader restores by itself (empty
 * text, false flags, centred vertical alignment, the default line width), so files stay short.
 * Reading builds a fresh ReportTemplate, checks numbers through number() against TemplateLimits,
 * and stops at the first problem with a message naming the band and object. The caller's template
 * is assigned only on full success. load and save refuse a path that is a link leading out of its
 * folder, and load caps the bytes read before parsing.
 */
#include "core/report/reporttemplate.h"

#include "core/paths.h"
#include "core/savefile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>
#include <limits>

namespace Report {

namespace {

// One row per band type: name is the spelling stored in JSON, caption the text shown to users;
// lookups scan in table order, and allBandTypes returns that order.
struct BandName
{
    BandType type;
    const char *name;
    const char *caption;
};

const BandName bandNames[] = {
    {BandType::Title, "title", "报表标题"},
    {BandType::PageHeader, "pageHeader", "页眉"},
    {BandType::MasterData, "masterData", "主数据（单据表头）"},
    {BandType::ColumnHeader, "columnHeader", "栏目标题"},
    {BandType::Detail, "detail", "明细"},
    {BandType::Footer, "footer", "明细合计"},
    {BandType::Summary, "summary", "报表合计"},
    {BandType::PageFooter, "pageFooter", "页脚"},
};

struct KindName
{
    ObjectKind kind;
    const char *name;
    const char *caption;
};

const KindName kindNames[] = {
    {ObjectKind::Text, "text", "文本"},
    {ObjectKind::Line, "line", "线条"},
    {ObjectKind::Frame, "frame", "方框"},
    {ObjectKind::Picture, "picture", "图片"},
    {ObjectKind::Barcode, "barcode", "条码"},
};

struct Paper
{
    const char *name;
    double width;
    double height;
};

// Portrait width and height in millimetres; "Custom" has no row, so paperSize fails for it and the
// stored width and height stand.
const Paper papers[] = {
    {"A3", 297, 420}, {"A4", 210, 297}, {"A5", 148, 210}, {"B5", 176, 250}, {"Letter", 215.9, 279.4},
};

// HCenter wins over Right when both are set; anything else is written as "left".
QString alignText(Qt::Alignment a)
{
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    return QStringLiteral("left");
}

// Top is tested first; no vertical flag or AlignVCenter both give "center", which the writer then
// omits.
QString valignText(Qt::Alignment a)
{
    if (a & Qt::AlignTop)
        return QStringLiteral("top");
    if (a & Qt::AlignBottom)
        return QStringLiteral("bottom");
    return QStringLiteral("center");
}

// Missing or unknown strings give left and vertical centre, matching what objectToJson leaves out.
Qt::Alignment alignFrom(const QString &h, const QString &v)
{
    Qt::Alignment a;
    if (h == QLatin1String("center"))
        a |= Qt::AlignHCenter;
    else if (h == QLatin1String("right"))
        a |= Qt::AlignRight;
    else
        a |= Qt::AlignLeft;
    if (v == QLatin1String("top"))
        a |= Qt::AlignTop;
    else if (v == QLatin1String("bottom"))
        a |= Qt::AlignBottom;
    else
        a |= Qt::AlignVCenter;
    return a;
}

// Type and geometry are always written; font only for text and barcode, alignment, format and
// flags only for text.
QJsonObject objectToJson(const ReportObject &o)
{
    const ReportObject defaults;
    QJsonObject j;
    j.insert(QStringLiteral("type"), objectKindName(o.kind));
    j.insert(QStringLiteral("x"), o.rect.x());
    j.insert(QStringLiteral("y"), o.rect.y());
    j.insert(QStringLiteral("width"), o.rect.width());
    j.insert(QStringLiteral("height"), o.rect.height());
    if (!o.text.isEmpty())
        j.insert(QStringLiteral("text"), o.text);
    if (o.kind == ObjectKind::Text || o.kind == ObjectKind::Barcode) {
        QJsonObject f;
        f.insert(QStringLiteral("family"), o.font.family);
        f.insert(QStringLiteral("size"), o.font.size);
        if (o.font.bold)
            f.insert(QStringLiteral("bold"), true);
        if (o.font.italic)
            f.insert(QStringLiteral("italic"), true);
        if (o.font.underline)
            f.insert(QStringLiteral("underline"), true);
        j.insert(QStringLiteral("font"), f);
    }
    if (o.kind == ObjectKind::Text) {
        j.insert(QStringLiteral("align"), alignText(o.align));
        if (valignText(o.align) != QLatin1String("center"))
            j.insert(QStringLiteral("valign"), valignText(o.align));
        if (!o.format.isEmpty())
            j.insert(QStringLiteral("format"), o.format);
        if (o.frame)
            j.insert(QStringLiteral("frame"), true);
        if (o.wordWrap)
            j.insert(QStringLiteral("wrap"), true);
    }
    // Line width is kept for lines, frames and framed text, and only when it differs from the
    // default-constructed value.
    if ((o.kind == ObjectKind::Line || o.kind == ObjectKind::Frame || o.frame)
        && o.lineWidth != defaults.lineWidth)
        j.insert(QStringLiteral("lineWidth"), o.lineWidth);
    if (o.kind == ObjectKind::Barcode) {
        j.insert(QStringLiteral("barcode"), o.barcodeType);
        j.insert(QStringLiteral("showText"), o.showText);
    }
    return j;
}

// A number of the file within [low, high]; a missing one keeps `*value`. False with the reason,
// `what` naming where it is.
bool number(const QJsonObject &j, const char *key, double low, double high, const QString &what, double *value,
            QString *error)
{
    const QJsonValue v = j.value(QLatin1String(key));
    // A missing or null key leaves *value as it was, which is how defaults survive a sparse file.
    if (v.isUndefined() || v.isNull())
        return true;
    // A non-number such as a string converts to NaN and fails the finite check, so it is reported
    // rather than read as 0.
    const double d = v.toDouble(std::numeric_limits<double>::quiet_NaN());
    if (std::isfinite(d) && d >= low && d <= high) {
        *value = d;
        return true;
    }
    // A number is shown with up to 15 significant digits; any other value is serialized inside a
    // one-element array with the brackets cut off, and left(40) keeps a long string or object out
    // of the message.
    const QString shown = v.isDouble() ? QString::number(d, 'g', 15) : QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    *error = QStringLiteral("%1“%2”超出范围（%3～%4）").arg(what, shown.left(40)).arg(low).arg(high);
    return false;
}

bool objectFromJson(const QJsonObject &j, ReportObject *o, QString *error, const QString &where)
{
    // Matching ignores case; a missing or unknown type stops the load.
    if (!objectKindFromName(j.value(QStringLiteral("type")).toString(), &o->kind)) {
        *error = QStringLiteral("未知的对象类型：%1").arg(j.value(QStringLiteral("type")).toString());
        return false;
    }
    const double length = TemplateLimits::LengthMm;
    double x = 0, y = 0, width = 0, height = 0;
    if (!number(j, "x", 0, length, where + QStringLiteral("的横坐标 x"), &x, error)
        || !number(j, "y", 0, length, where + QStringLiteral("的纵坐标 y"), &y, error)
        || !number(j, "width", 0, length, where + QStringLiteral("的宽度"), &width, error)
        || !number(j, "height", 0, length, where + QStringLiteral("的高度"), &height, error)
        || !number(j, "lineWidth", 0, TemplateLimits::LineWidthMm, where + QStringLiteral("的线宽"), &o->lineWidth, error))
        return false;
    o->rect = QRectF(x, y, width, height);
    o->text = j.value(QStringLiteral("text")).toString();
    const QJsonObject f = j.value(QStringLiteral("font")).toObject();
    // A missing or empty font object keeps the FontSpec defaults; otherwise an absent family keeps
    // the default family while absent style flags become false.
    if (!f.isEmpty()) {
        o->font.family = f.value(QStringLiteral("family")).toString(o->font.family);
        if (!number(f, "size", 1, TemplateLimits::FontPoints, where + QStringLiteral("的字号"), &o->font.size, error))
            return false;
        o->font.bold = f.value(QStringLiteral("bold")).toBool();
        o->font.italic = f.value(QStringLiteral("italic")).toBool();
        o->font.underline = f.value(QStringLiteral("underline")).toBool();
    }
    o->align = alignFrom(j.value(QStringLiteral("align")).toString(), j.value(QStringLiteral("valign")).toString());
    o->format = j.value(QStringLiteral("format")).toString();
    o->frame = j.value(QStringLiteral("frame")).toBool();
    o->wordWrap = j.value(QStringLiteral("wrap")).toBool();
    // An absent barcode type keeps the default; showText is true when absent, and the writer
    // always stores it.
    o->barcodeType = j.value(QStringLiteral("barcode")).toString(o->barcodeType);
    o->showText = j.value(QStringLiteral("showText")).toBool(true);
    return true;
}

} // namespace

QString bandTypeName(BandType type)
{
    for (const BandName &b : bandNames)
        if (b.type == type)
            return QString::fromLatin1(b.name);
    return {};
}

QString bandTypeCaption(BandType type)
{
    for (const BandName &b : bandNames)
        if (b.type == type)
            return QString::fromUtf8(b.caption);
    return {};
}

// Case-insensitive; *type stays untouched when no name matches.
bool bandTypeFromName(const QString &name, BandType *type)
{
    for (const BandName &b : bandNames) {
        if (name.compare(QLatin1String(b.name), Qt::CaseInsensitive) == 0) {
            *type = b.type;
            return true;
        }
    }
    return false;
}

QVector<BandType> allBandTypes()
{
    QVector<BandType> types;
    for (const BandName &b : bandNames)
        types.append(b.type);
    return types;
}

QString objectKindName(ObjectKind kind)
{
    for (const KindName &k : kindNames)
        if (k.kind == kind)
            return QString::fromLatin1(k.name);
    return {};
}

QString objectKindCaption(ObjectKind kind)
{
    for (const KindName &k : kindNames)
        if (k.kind == kind)
            return QString::fromUtf8(k.caption);
    return {};
}

bool objectKindFromName(const QString &name, ObjectKind *kind)
{
    for (const KindName &k : kindNames) {
        if (name.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0) {
            *kind = k.kind;
            return true;
        }
    }
    return false;
}

// A size of 0 or below falls back to 10 points.
QFont FontSpec::toFont() const
{
    QFont f(family);
    f.setPointSizeF(size > 0 ? size : 10);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    return f;
}

// A known paper name overrides width and height; Custom or an unknown name uses the stored values.
// Example: A4 landscape gives 297 × 210.
QSizeF PageSetup::sizeMm() const
{
    double w = width;
    double h = height;
    paperSize(paper, &w, &h);
    return landscape ? QSizeF(h, w) : QSizeF(w, h);
}

QStringList PageSetup::paperNames()
{
    QStringList names;
    for (const Paper &p : papers)
        names << QString::fromLatin1(p.name);
    names << QStringLiteral("Custom");
    return names;
}

bool PageSetup::paperSize(const QString &name, double *width, double *height)
{
    for (const Paper &p : papers) {
        if (name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0) {
            *width = p.width;
            *height = p.height;
            return true;
        }
    }
    return false;
}

// Width and height are written even for a named paper; reading replaces them with the named size
// again.
QByteArray ReportTemplate::toJson() const
{
    QJsonObject root;
    root.insert(QStringLiteral("format"), QStringLiteral("talvoro-report"));
    root.insert(QStringLiteral("version"), 1);
    QJsonObject p;
    p.insert(QStringLiteral("paper"), page.paper);
    p.insert(QStringLiteral("width"), page.width);
    p.insert(QStringLiteral("height"), page.height);
    p.insert(QStringLiteral("orientation"), page.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    QJsonObject m;
    m.insert(QStringLiteral("left"), page.marginLeft);
    m.insert(QStringLiteral("top"), page.marginTop);
    m.insert(QStringLiteral("right"), page.marginRight);
    m.insert(QStringLiteral("bottom"), page.marginBottom);
    p.insert(QStringLiteral("margins"), m);
    root.insert(QStringLiteral("page"), p);
    QJsonArray bandArray;
    for (const Band &b : bands) {
        QJsonObject jb;
        jb.insert(QStringLiteral("type"), bandTypeName(b.type));
        jb.insert(QStringLiteral("height"), b.height);
        if (b.columns > 1)
            jb.insert(QStringLiteral("columns"), b.columns);
        QJsonArray objs;
        for (const ReportObject &o : b.objects)
            objs.append(objectToJson(o));
        jb.insert(QStringLiteral("objects"), objs);
        bandArray.append(jb);
    }
    root.insert(QStringLiteral("bands"), bandArray);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool ReportTemplate::fromJson(const QByteArray &json, ReportTemplate *out, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    // Anything that is not a JSON object is refused, with the parser's character offset and
    // message.
    if (doc.isNull() || !doc.isObject()) {
        *error = QStringLiteral("格式错误（第 %1 个字符）：%2").arg(parseError.offset).arg(parseError.errorString());
        return false;
    }
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("format")).toString() != QLatin1String("talvoro-report")) {
        *error = QStringLiteral("不是报表模板文件");
        return false;
    }
    // Built in a local so that a failure part way through leaves *out as it was.
    ReportTemplate t;
    const QJsonObject p = root.value(QStringLiteral("page")).toObject();
    t.page.paper = p.value(QStringLiteral("paper")).toString(t.page.paper);
    const double length = TemplateLimits::LengthMm;
    const double margin = TemplateLimits::MarginMm;
    const QJsonObject m = p.value(QStringLiteral("margins")).toObject();
    if (!number(p, "width", 0, length, QStringLiteral("纸张宽度"), &t.page.width, error)
        || !number(p, "height", 0, length, QStringLiteral("纸张高度"), &t.page.height, error)
        || !number(m, "left", 0, margin, QStringLiteral("左边距"), &t.page.marginLeft, error)
        || !number(m, "top", 0, margin, QStringLiteral("上边距"), &t.page.marginTop, error)
        || !number(m, "right", 0, margin, QStringLiteral("右边距"), &t.page.marginRight, error)
        || !number(m, "bottom", 0, margin, QStringLiteral("下边距"), &t.page.marginBottom, error))
        return false;
    // Runs after the range checks, so a named paper's size replaces the stored width and height.
    PageSetup::paperSize(t.page.paper, &t.page.width, &t.page.height);
    t.page.landscape = p.value(QStringLiteral("orientation")).toString() == QLatin1String("landscape");
    // number() accepts 0, so a zero Custom size is refused here.
    if (t.page.width <= 0 || t.page.height <= 0) {
        *error = QStringLiteral("纸张大小无效");
        return false;
    }
    const QJsonArray bandArray = root.value(QStringLiteral("bands")).toArray();
    // A non-object entry becomes an empty object and fails as an unknown band type.
    for (const QJsonValue &v : bandArray) {
        const QJsonObject jb = v.toObject();
        Band b;
        if (!bandTypeFromName(jb.value(QStringLiteral("type")).toString(), &b.type)) {
            *error = QStringLiteral("未知的区域类型：%1").arg(jb.value(QStringLiteral("type")).toString());
            return false;
        }
        // The label numbers the band from 1 in file order and adds its caption; it prefixes every
        // message about the band's height, columns and objects.
        const QString band = QStringLiteral("第 %1 个区域（%2）").arg(t.bands.size() + 1).arg(bandTypeCaption(b.type));
        // Goes through a double because number() works in doubles; int() then truncates any
        // fraction.
        double columns = b.columns;
        if (!number(jb, "height", 0, length, band + QStringLiteral("的高度"), &b.height, error)
            || !number(jb, "columns", 1, TemplateLimits::Columns, band + QStringLiteral("的列数"), &columns, error))
            return false;
        b.columns = int(columns);
        for (const QJsonValue &ov : jb.value(QStringLiteral("objects")).toArray()) {
            ReportObject o;
            if (!objectFromJson(ov.toObject(), &o, error,
                                band + QStringLiteral("第 %1 个对象").arg(b.objects.size() + 1)))
                return false;
            b.objects.append(o);
        }
        t.bands.append(b);
    }
    *out = t;
    return true;
}

namespace {

// A template file that is a link out of its own folder is neither read nor written: a save
// writes the link's target, wherever it lies.
bool linkLeadsOut(const QString &path, QString *error)
{
    const QFileInfo file(path);
    if (!file.isSymLink() || Paths::isInside(path, file.absolutePath()))
        return false;
    *error = QStringLiteral("打印格式文件“%1”指向所在文件夹以外，不能使用。").arg(file.fileName());
    return true;
}

} // namespace

// Checks in order: the link, existence, a bounded read, then parsing. Read and parse failures give
// the path and, after a line break, the reason.
bool ReportTemplate::load(const QString &path, ReportTemplate *out, QString *error)
{
    if (linkLeadsOut(path, error))
        return false;
    if (!QFileInfo::exists(path)) {
        *error = QStringLiteral("打印格式文件不存在：%1").arg(path);
        return false;
    }
    // A device or a huge file never reaches the parser.
    QByteArray json;
    QString reason;
    // TemplateLimits::FileBytes is 4 << 20, i.e. 4,194,304 bytes.
    if (!Paths::readBounded(path, TemplateLimits::FileBytes, &json, &reason)) {
        *error = QStringLiteral("打印格式文件无法打开：%1\n%2").arg(path, reason);
        return false;
    }
    if (!fromJson(json, out, &reason)) {
        *error = QStringLiteral("打印格式文件无法读取：%1\n%2").arg(path, reason);
        return false;
    }
    return true;
}

bool ReportTemplate::save(const QString &path, QString *error) const
{
    if (linkLeadsOut(path, error))
        return false;
    // QSaveFile leaves the file at path untouched until committed; SaveFile::commit does that and
    // fills error on failure.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("无法保存文件 %1：%2").arg(path, file.errorString());
        return false;
    }
    file.write(toJson());
    return SaveFile::commit(file, error);
}

} // namespace Report
