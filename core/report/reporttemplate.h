#pragma once

#include <QByteArray>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>

// A report template: a page and its bands, each band a strip of objects placed in millimetres.
// Stored as indented JSON (see docs/report-templates.md) under the file name GG_DJ gives.
namespace Report {

enum class BandType { Title, PageHeader, MasterData, ColumnHeader, Detail, Footer, Summary, PageFooter };
enum class ObjectKind { Text, Line, Frame, Picture, Barcode };

QString bandTypeName(BandType type);   // "title", "pageHeader", ...
QString bandTypeCaption(BandType type); // the designer's Chinese name
bool bandTypeFromName(const QString &name, BandType *type);
QString objectKindName(ObjectKind kind);
QString objectKindCaption(ObjectKind kind);
bool objectKindFromName(const QString &name, ObjectKind *kind);
QVector<BandType> allBandTypes();

struct FontSpec
{
    QString family = QStringLiteral("宋体");
    double size = 10; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;

    QFont toFont() const;
    bool operator==(const FontSpec &) const = default;
};

struct ReportObject
{
    ObjectKind kind = ObjectKind::Text;
    QRectF rect;   // millimetres inside the band; a line runs from topLeft to bottomRight
    QString text;  // text with [field] expressions; barcode data; picture file or [field]
    FontSpec font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    QString format;        // number ("0.00", "#,##0.00") or date ("yyyy-MM-dd") format
    bool frame = false;    // border around a text object
    bool wordWrap = false;
    double lineWidth = 0.2; // millimetres, lines and frames
    QString barcodeType = QStringLiteral("EAN13");
    bool showText = true;  // barcode: human-readable digits below the bars

    bool operator==(const ReportObject &) const = default;
};

struct Band
{
    BandType type = BandType::Detail;
    double height = 8; // millimetres
    int columns = 1;   // detail: lines placed side by side (labels)
    QVector<ReportObject> objects;

    bool operator==(const Band &) const = default;
};

struct PageSetup
{
    QString paper = QStringLiteral("A4"); // A3, A4, A5, B5, Letter, or Custom
    double width = 210;  // millimetres, portrait sense; used for Custom
    double height = 297;
    bool landscape = false;
    double marginLeft = 10;
    double marginTop = 10;
    double marginRight = 10;
    double marginBottom = 10;

    // Paper size in millimetres as printed (landscape swaps).
    QSizeF sizeMm() const;
    static QStringList paperNames();
    // Width and height of a named paper; false for an unknown name.
    static bool paperSize(const QString &name, double *width, double *height);

    bool operator==(const PageSetup &) const = default;
};

// What a template may hold: the designer's own ranges. A file beyond them (edited by hand, or
// damaged) is refused when loaded: a font of a million points takes the preview down.
struct TemplateLimits
{
    static constexpr double LengthMm = 2000;  // page sizes, band heights, object places and sizes
    static constexpr double MarginMm = 200;
    static constexpr double LineWidthMm = 10;
    static constexpr double FontPoints = 200; // from 1
    static constexpr int Columns = 20;
    static constexpr qint64 FileBytes = 4 << 20;
};

class ReportTemplate
{
public:
    PageSetup page;
    QVector<Band> bands;

    QByteArray toJson() const;
    // Refuses a number beyond TemplateLimits, naming the band, the object and the attribute.
    static bool fromJson(const QByteArray &json, ReportTemplate *out, QString *error);

    // Loads a template file; false with a reason the user can read.
    static bool load(const QString &path, ReportTemplate *out, QString *error);
    // Writes atomically; false with the reason.
    bool save(const QString &path, QString *error) const;

    bool operator==(const ReportTemplate &) const = default;
};

} // namespace Report
