#include "core/report/renderedreport.h"

#include "core/savefile.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QHash>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRawFont>
#include <QSaveFile>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

namespace Report {

namespace {

// Whether the run's font is a real outline font. Characters that no installed font covers (a
// Bengali digit in a Chinese shop's name) come in a run of Qt's box engine: it has no font
// tables, no outlines to fake a bold from and not even a family name (Qt 6.4 crashes asking it
// for one), so such a run is drawn plainly.
bool isOutlineFont(const QRawFont &font)
{
    return font.isValid() && !font.fontTable("head").isEmpty();
}

// Whether the family has a face of its own for the weight or slant; without one Qt fakes it.
bool hasFace(const QString &family, bool bold)
{
    static QHash<QString, bool> known[2];
    auto found = known[bold].constFind(family);
    if (found != known[bold].cend())
        return *found;
    bool has = false;
    for (const QString &style : QFontDatabase::styles(family))
        has = has || (bold ? QFontDatabase::weight(family, style) >= QFont::Bold : QFontDatabase::italic(family, style));
    known[bold].insert(family, has);
    return has;
}

// A run of glyphs whose bold Qt fakes, drawn as the PDF engine draws a faked bold: the regular
// outlines twice, the second time half a line thickness to the right (slanted by 0.3 when a
// missing italic is faked too).
void drawFakedBold(QPainter &painter, const QPointF &origin, const QGlyphRun &run, bool italic)
{
    QRawFont outlines = run.rawFont();
    const qreal offset = 0.5 * outlines.lineThickness();
    QFont regular(outlines.familyName());
    regular.setItalic(italic);
    QRawFont plain = QRawFont::fromFont(regular);
    if (isOutlineFont(plain) && plain.familyName() == outlines.familyName()) {
        plain.setPixelSize(outlines.pixelSize());
        outlines = plain;
    }
    const bool slant = italic && !hasFace(outlines.familyName(), false);
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (int i = 0; i < glyphs.size() && i < positions.size(); ++i) {
        QTransform place = QTransform::fromTranslate(positions.at(i).x(), positions.at(i).y());
        if (slant)
            place.shear(-0.3, 0);
        path.addPath(place.map(outlines.pathForGlyph(glyphs.at(i))));
    }
    path.addPath(path.translated(offset, 0));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(origin);
    painter.fillPath(path, painter.pen().brush());
    painter.restore();
}

// A run of characters no installed font covers, drawn plainly as QPainter::drawText draws
// them: an empty box each, from the box engine's outlines (drawGlyphRun fills the boxes solid).
void drawUncovered(QPainter &painter, const QPointF &origin, const QGlyphRun &run)
{
    const QRawFont boxes = run.rawFont();
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    QPainterPath path;
    for (int i = 0; i < glyphs.size() && i < positions.size(); ++i)
        path.addPath(boxes.pathForGlyph(glyphs.at(i)).translated(positions.at(i)));
    painter.save();
    painter.translate(origin);
    painter.fillPath(path, painter.pen().brush());
    painter.restore();
}

// Bold text laid out as QPainter::drawText(rect, flags, text) lays it out, but drawn run by run:
// Qt 6.4 fakes a missing bold face in glyph bitmaps only, not in outlines, and the raster engine
// draws large glyphs (a zoomed print preview) as outlines, so faked bold came out regular.
void drawBoldText(QPainter &painter, const QRectF &r, int flags, const QString &text)
{
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\t'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QFont font = painter.font();
    const bool wrap = flags & Qt::TextWordWrap;
    QTextLayout layout(shown, font, painter.device());
    QTextOption option;
    if (!wrap)
        option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    const QFontMetricsF metrics(font, painter.device());
    const qreal leading = metrics.leading();
    qreal height = -leading;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(wrap ? qMax<qreal>(0, r.width()) : 0x01000000);
        height = std::ceil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
        if (height >= r.height())
            break;
    }
    layout.endLayout();

    qreal y = r.y();
    if (flags & Qt::AlignBottom)
        y += r.height() - height;
    else if (flags & Qt::AlignVCenter)
        y += (r.height() - height) / 2;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        qreal x = r.x();
        if (flags & Qt::AlignRight)
            x += r.width() - line.horizontalAdvance();
        else if (flags & Qt::AlignHCenter)
            x += (r.width() - line.horizontalAdvance()) / 2;
        for (QGlyphRun run : line.glyphRuns()) {
            run.setUnderline(false); // drawn once for the whole line below
            const QRawFont outlines = run.rawFont();
            if (!isOutlineFont(outlines))
                drawUncovered(painter, QPointF(x, y), run);
            else if (hasFace(outlines.familyName(), true))
                painter.drawGlyphRun(QPointF(x, y), run);
            else
                drawFakedBold(painter, QPointF(x, y), run, font.italic());
        }
        if (font.underline()) {
            const qreal base = y + line.y() + line.ascent() + metrics.underlinePos();
            painter.fillRect(QRectF(x, base, line.naturalTextWidth(), qMax<qreal>(1, metrics.lineWidth())),
                             painter.pen().brush());
        }
    }
}

} // namespace

QStringList RenderedPage::texts() const
{
    QStringList list;
    for (const RenderItem &item : items)
        if (item.kind == RenderItem::Kind::Text && !item.text.isEmpty())
            list << item.text;
    return list;
}

QPageLayout RenderedReport::pageLayout() const
{
    // The page size is given in portrait sense; the orientation turns it.
    const QSizeF portrait = landscape ? QSizeF(paperMm.height(), paperMm.width()) : paperMm;
    const QPageSize size(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

void RenderedReport::paintPage(QPainter &painter, int index) const
{
    if (index < 0 || index >= pages.size())
        return;
    const QPaintDevice *device = painter.device();
    const double sx = device->logicalDpiX() / 25.4;
    const double sy = device->logicalDpiY() / 25.4;
    auto toDevice = [&](const QRectF &r) { return QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy); };
    auto pen = [&](double widthMm) {
        QPen p(Qt::black);
        p.setWidthF(qMax(1.0, widthMm * sx));
        return p;
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const RenderItem &item : pages.at(index).items) {
        const QRectF r = toDevice(item.rect);
        switch (item.kind) {
        case RenderItem::Kind::Text: {
            painter.setFont(item.font);
            painter.setPen(Qt::black);
            int flags = int(item.align);
            if (item.wordWrap)
                flags |= Qt::TextWordWrap;
            // Text never spills into its neighbours.
            painter.save();
            painter.setClipRect(r.adjusted(-1, -1, 1, 1));
            // No box of a page holds more; a field of millions of characters would take the
            // text layout down.
            constexpr qsizetype MaxDrawn = 4000;
            const QString text = item.text.size() > MaxDrawn ? item.text.left(MaxDrawn) + QStringLiteral("…") : item.text;
            // The PDF engine keeps a faked bold itself, and its text stays text.
            if (item.font.bold() && painter.paintEngine()->type() != QPaintEngine::Pdf)
                drawBoldText(painter, r.adjusted(0.5 * sx, 0, -0.5 * sx, 0), flags, text);
            else
                painter.drawText(r.adjusted(0.5 * sx, 0, -0.5 * sx, 0), flags, text);
            painter.restore();
            if (item.frame) {
                painter.setPen(pen(item.lineWidth));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(r);
            }
            break;
        }
        case RenderItem::Kind::Line:
            painter.setPen(pen(item.lineWidth));
            painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        case RenderItem::Kind::Frame:
            painter.setPen(pen(item.lineWidth));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r);
            break;
        case RenderItem::Kind::Image:
            if (!item.image.isNull()) {
                QSizeF s = item.image.size();
                s.scale(r.size(), Qt::KeepAspectRatio);
                const QRectF target(r.x() + (r.width() - s.width()) / 2, r.y() + (r.height() - s.height()) / 2,
                                    s.width(), s.height());
                painter.drawImage(target, item.image);
            }
            break;
        case RenderItem::Kind::Barcode:
            item.barcode.paint(painter, r);
            break;
        }
    }
    painter.restore();
}

bool RenderedReport::writePdf(const QString &path, QString *error) const
{
    // Written beside the file and put in its place only once all of it reached the disk: a full
    // disk leaves the old file (or none) and says so, never a cut PDF reported as written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("无法写入文件：%1").arg(path);
        return false;
    }
    bool painted = false;
    {
        // The printer's high resolution, so a PDF and a print lay text out alike.
        QPdfWriter writer(&file);
        writer.setResolution(1200);
        writer.setPageLayout(pageLayout());
        writer.setTitle(title);
        QPainter painter;
        if (painter.begin(&writer)) {
            for (int i = 0; i < pages.size(); ++i) {
                if (i > 0)
                    writer.newPage();
                paintPage(painter, i);
            }
            painted = painter.end();
        }
    }
    if (!painted) {
        file.cancelWriting();
        file.commit();
        if (error)
            *error = QStringLiteral("未能生成PDF文件：%1").arg(path);
        return false;
    }
    return SaveFile::commit(file, error);
}

} // namespace Report
