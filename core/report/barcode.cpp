/*
 * Encodes text as a barcode with the zint library and keeps the result as vector geometry that can
 * be painted at any size. encode looks the type up in the symbology table, has zint build a vector
 * symbol, and copies its rectangles and strings into a BarcodeShape in zint's units. paint scales
 * those units into a target rectangle, stretching linear codes to fill it while keeping
 * two-dimensional ones square and centred.
 */
#include "core/report/barcode.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <zint.h>

#include <memory>

namespace Report {

namespace {

// `name` is what callers pass as the type, compared without regard to case; `twoDimensional` makes
// paint scale both axes alike.
struct Symbology
{
    const char *name;
    int id;
    bool twoDimensional;
};

// EAN13 and EAN8 share one zint symbology, so the name chosen does not reach zint; the data given
// decides what is drawn.
const Symbology symbologies[] = {
    {"EAN13", BARCODE_EANX, false}, {"EAN8", BARCODE_EANX, false}, {"CODE128", BARCODE_CODE128, false},
    {"CODE39", BARCODE_CODE39, false}, {"QR", BARCODE_QRCODE, true},
};

// Frees the symbol with ZBarcode_Delete when the unique_ptr goes away, including on each early
// error return.
struct SymbolDeleter
{
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};

} // namespace

void BarcodeShape::paint(QPainter &painter, const QRectF &target) const
{
    if (isEmpty() || size.width() <= 0 || size.height() <= 0)
        return;
    // Linear codes scale each axis on its own: a 100 by 50 shape in a 200 by 60 target gives sx 2
    // and sy 1.2.
    double sx = target.width() / size.width();
    double sy = target.height() / size.height();
    QPointF origin = target.topLeft();
    if (twoDimensional) {
        // The smaller factor keeps the modules square, and the leftover space is split evenly: a
        // 21 by 21 shape in 100 by 60 gives s of about 2.857 and an x offset of 20.
        const double s = qMin(sx, sy);
        origin += QPointF((target.width() - size.width() * s) / 2, (target.height() - size.height() * s) / 2);
        sx = sy = s;
    }
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const QRectF &bar : bars)
        painter.drawRect(QRectF(origin.x() + bar.x() * sx, origin.y() + bar.y() * sy, bar.width() * sx,
                                bar.height() * sy));
    painter.setPen(Qt::black);
    for (const Text &t : texts) {
        QFont font(QStringLiteral("DejaVu Sans"));
        // The text height follows the vertical scale, shrunk to 0.9 and never below one pixel.
        font.setPixelSize(qMax(1, qRound(t.size * sy * 0.9)));
        painter.setFont(font);
        const QFontMetricsF metrics(font, painter.device());
        const double width = metrics.horizontalAdvance(t.text);
        double x = origin.x() + t.position.x() * sx;
        // halign 0 centres the text on its x, 2 puts its right edge there, and any other value
        // starts the text there.
        if (t.halign == 0)
            x -= width / 2;
        else if (t.halign == 2)
            x -= width;
        // drawText with a point places the baseline at that y.
        painter.drawText(QPointF(x, origin.y() + t.position.y() * sy), t.text);
    }
    painter.restore();
}

namespace Barcode {

QStringList typeNames()
{
    QStringList names;
    for (const Symbology &s : symbologies)
        names << QString::fromLatin1(s.name);
    return names;
}

bool encode(const QString &type, const QString &data, bool showText, BarcodeShape *shape, QString *error)
{
    const Symbology *symbology = nullptr;
    // The loop does not stop at a match, but the names are distinct, so at most one entry fits.
    for (const Symbology &s : symbologies)
        if (type.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0)
            symbology = &s;
    if (!symbology) {
        *error = QStringLiteral("未知的条码类型：%1").arg(type);
        return false;
    }
    // The data is trimmed before encoding, so whitespace alone is refused.
    const QString trimmed = data.trimmed();
    if (trimmed.isEmpty()) {
        *error = QStringLiteral("条码内容为空");
        return false;
    }
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    symbol->symbology = symbology->id;
    // UNICODE_MODE takes the UTF-8 bytes built below.
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = showText ? 1 : 0;
    // Scale 1 keeps coordinates in zint's base units; paint does all the resizing.
    symbol->scale = 1;
    const QByteArray bytes = trimmed.toUtf8();
    const int rc = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char *>(bytes.constData()),
                                   int(bytes.size()));
    // Return codes below ZINT_ERROR are warnings and do not stop the encoding.
    if (rc >= ZINT_ERROR) {
        *error = QString::fromLatin1(symbol->errtxt);
        return false;
    }
    // The vector output is requested without rotation; a missing vector is refused like an error.
    if (ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector) {
        *error = QString::fromLatin1(symbol->errtxt);
        return false;
    }
    BarcodeShape s;
    s.twoDimensional = symbology->twoDimensional;
    s.size = QSizeF(symbol->vector->width, symbol->vector->height);
    // zint hands rectangles and strings back as linked lists, copied here in their order.
    for (zint_vector_rect *r = symbol->vector->rectangles; r; r = r->next)
        s.bars.append(QRectF(r->x, r->y, r->width, r->height));
    for (zint_vector_string *t = symbol->vector->strings; t; t = t->next) {
        BarcodeShape::Text text;
        text.position = QPointF(t->x, t->y);
        text.size = t->fsize;
        text.halign = t->halign;
        // The byte length comes from zint rather than from a terminating zero.
        text.text = QString::fromUtf8(reinterpret_cast<const char *>(t->text), t->length);
        s.texts.append(text);
    }
    *shape = s;
    return true;
}

} // namespace Barcode
} // namespace Report
