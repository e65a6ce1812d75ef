#pragma once

#include "core/report/barcode.h"

#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QVector>

class QPainter;

// A laid-out report: pages of drawing items in millimetres, ready for any paint device.
namespace Report {

struct RenderItem
{
    enum class Kind { Text, Line, Frame, Image, Barcode };
    Kind kind = Kind::Text;
    QRectF rect; // millimetres from the paper's top-left; a line runs topLeft -> bottomRight
    QString text;
    QFont font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool wordWrap = false;
    bool frame = false;
    double lineWidth = 0.2; // millimetres
    QImage image;
    BarcodeShape barcode;
};

struct RenderedPage
{
    QVector<RenderItem> items;
    // All the text of the page, in drawing order (for tests and searching).
    QStringList texts() const;
};

struct RenderedReport
{
    QString title;
    QSizeF paperMm{210, 297}; // as printed
    bool landscape = false;
    QVector<RenderedPage> pages;

    QPageLayout pageLayout() const;
    // Paints one page onto a device whose (0,0) is the paper's top-left corner.
    void paintPage(QPainter &painter, int index) const;
    // Writes every page to a PDF file, in place of the old one only once it is whole on the
    // disk. False with the reason (a full disk among them).
    bool writePdf(const QString &path, QString *error = nullptr) const;
};

} // namespace Report
