#include "core/report/reporttemplate.h"

#include "core/savefile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace Report {

namespace {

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

const Paper papers[] = {
    {"A3", 297, 420}, {"A4", 210, 297}, {"A5", 148, 210}, {"B5", 176, 250}, {"Letter", 215.9, 279.4},
};

QString alignText(Qt::Alignment a)
{
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    return QStringLiteral("left");
}

QString valignText(Qt::Alignment a)
{
    if (a & Qt::AlignTop)
        return QStringLiteral("top");
    if (a & Qt::AlignBottom)
        return QStringLiteral("bottom");
    return QStringLiteral("center");
}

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
    if ((o.kind == ObjectKind::Line || o.kind == ObjectKind::Frame || o.frame)
        && o.lineWidth != defaults.lineWidth)
        j.insert(QStringLiteral("lineWidth"), o.lineWidth);
    if (o.kind == ObjectKind::Barcode) {
        j.insert(QStringLiteral("barcode"), o.barcodeType);
        j.insert(QStringLiteral("showText"), o.showText);
    }
    return j;
}

bool objectFromJson(const QJsonObject &j, ReportObject *o, QString *error)
{
    if (!objectKindFromName(j.value(QStringLiteral("type")).toString(), &o->kind)) {
        *error = QStringLiteral("未知的对象类型：%1").arg(j.value(QStringLiteral("type")).toString());
        return false;
    }
    o->rect = QRectF(j.value(QStringLiteral("x")).toDouble(), j.value(QStringLiteral("y")).toDouble(),
                     j.value(QStringLiteral("width")).toDouble(), j.value(QStringLiteral("height")).toDouble());
    o->text = j.value(QStringLiteral("text")).toString();
    const QJsonObject f = j.value(QStringLiteral("font")).toObject();
    if (!f.isEmpty()) {
        o->font.family = f.value(QStringLiteral("family")).toString(o->font.family);
        o->font.size = f.value(QStringLiteral("size")).toDouble(o->font.size);
        o->font.bold = f.value(QStringLiteral("bold")).toBool();
        o->font.italic = f.value(QStringLiteral("italic")).toBool();
        o->font.underline = f.value(QStringLiteral("underline")).toBool();
    }
    o->align = alignFrom(j.value(QStringLiteral("align")).toString(), j.value(QStringLiteral("valign")).toString());
    o->format = j.value(QStringLiteral("format")).toString();
    o->frame = j.value(QStringLiteral("frame")).toBool();
    o->wordWrap = j.value(QStringLiteral("wrap")).toBool();
    o->lineWidth = j.value(QStringLiteral("lineWidth")).toDouble(o->lineWidth);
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

QFont FontSpec::toFont() const
{
    QFont f(family);
    f.setPointSizeF(size > 0 ? size : 10);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    return f;
}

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
    if (doc.isNull() || !doc.isObject()) {
        *error = QStringLiteral("格式错误（第 %1 个字符）：%2").arg(parseError.offset).arg(parseError.errorString());
        return false;
    }
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("format")).toString() != QLatin1String("talvoro-report")) {
        *error = QStringLiteral("不是报表模板文件");
        return false;
    }
    ReportTemplate t;
    const QJsonObject p = root.value(QStringLiteral("page")).toObject();
    t.page.paper = p.value(QStringLiteral("paper")).toString(t.page.paper);
    t.page.width = p.value(QStringLiteral("width")).toDouble(t.page.width);
    t.page.height = p.value(QStringLiteral("height")).toDouble(t.page.height);
    PageSetup::paperSize(t.page.paper, &t.page.width, &t.page.height);
    t.page.landscape = p.value(QStringLiteral("orientation")).toString() == QLatin1String("landscape");
    const QJsonObject m = p.value(QStringLiteral("margins")).toObject();
    t.page.marginLeft = m.value(QStringLiteral("left")).toDouble(t.page.marginLeft);
    t.page.marginTop = m.value(QStringLiteral("top")).toDouble(t.page.marginTop);
    t.page.marginRight = m.value(QStringLiteral("right")).toDouble(t.page.marginRight);
    t.page.marginBottom = m.value(QStringLiteral("bottom")).toDouble(t.page.marginBottom);
    if (t.page.width <= 0 || t.page.height <= 0) {
        *error = QStringLiteral("纸张大小无效");
        return false;
    }
    const QJsonArray bandArray = root.value(QStringLiteral("bands")).toArray();
    for (const QJsonValue &v : bandArray) {
        const QJsonObject jb = v.toObject();
        Band b;
        if (!bandTypeFromName(jb.value(QStringLiteral("type")).toString(), &b.type)) {
            *error = QStringLiteral("未知的区域类型：%1").arg(jb.value(QStringLiteral("type")).toString());
            return false;
        }
        b.height = jb.value(QStringLiteral("height")).toDouble(b.height);
        b.columns = qMax(1, jb.value(QStringLiteral("columns")).toInt(1));
        for (const QJsonValue &ov : jb.value(QStringLiteral("objects")).toArray()) {
            ReportObject o;
            if (!objectFromJson(ov.toObject(), &o, error))
                return false;
            b.objects.append(o);
        }
        t.bands.append(b);
    }
    *out = t;
    return true;
}

bool ReportTemplate::load(const QString &path, ReportTemplate *out, QString *error)
{
    QFile file(path);
    if (!file.exists()) {
        *error = QStringLiteral("打印格式文件不存在：%1").arg(path);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("打印格式文件无法打开：%1").arg(path);
        return false;
    }
    QString reason;
    if (!fromJson(file.readAll(), out, &reason)) {
        *error = QStringLiteral("打印格式文件无法读取：%1\n%2").arg(path, reason);
        return false;
    }
    return true;
}

bool ReportTemplate::save(const QString &path, QString *error) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("无法保存文件 %1：%2").arg(path, file.errorString());
        return false;
    }
    file.write(toJson());
    return SaveFile::commit(file, error);
}

} // namespace Report
