#include "core/report/renderedreport.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextOption>

namespace Report {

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
            painter.drawText(r.adjusted(0.5 * sx, 0, -0.5 * sx, 0), flags, item.text);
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
    // The printer's high resolution, so a PDF and a print lay text out alike.
    QPdfWriter writer(path);
    writer.setResolution(1200);
    writer.setPageLayout(pageLayout());
    writer.setTitle(title);
    QPainter painter;
    if (!painter.begin(&writer)) {
        if (error)
            *error = QStringLiteral("未能生成PDF文件：%1").arg(path);
        return false;
    }
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        paintPage(painter, i);
    }
    painter.end();
    return true;
}

} // namespace Report
