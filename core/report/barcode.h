#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>

class QPainter;

// A barcode encoded by libzint as vector geometry, drawn crisply at any resolution.
namespace Report {

struct BarcodeShape
{
    struct Text
    {
        QPointF position; // baseline point, in symbol units
        double size = 0;  // font height in symbol units
        int halign = 0;   // 0 centre, 1 left, 2 right
        QString text;
    };
    QSizeF size; // symbol units
    QVector<QRectF> bars;
    QVector<Text> texts;
    bool twoDimensional = false;

    bool isEmpty() const { return bars.isEmpty(); }
    // Fills `target` (device coordinates): 1-D symbols stretch, 2-D symbols keep their square.
    void paint(QPainter &painter, const QRectF &target) const;
};

namespace Barcode {

QStringList typeNames(); // "EAN13", "EAN8", "CODE128", "CODE39", "QR"
// Encodes `data`; false with libzint's reason when the data does not fit the symbology.
bool encode(const QString &type, const QString &data, bool showText, BarcodeShape *shape, QString *error);

} // namespace Barcode
} // namespace Report
