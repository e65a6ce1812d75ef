/*
 * Turns a template and its data into positioned items per page, in two passes. The Layout pass
 * walks the bands in a fixed order: title and page header, master data, the column header with the
 * detail lines, footer and summary. It stacks each band at a running y and opens a new page when
 * the next band would cross the page footers. Each placement records the band, its data line and
 * its offset. The second pass expands every object of every placed band into a RenderItem, using
 * an ExpressionContext that carries the page number, total page count and data line.
 */
#include "core/report/reportengine.h"

#include "core/paths.h"

#include <QFileInfo>
#include <QImageReader>

namespace Report {

namespace {

// One band set down on a page: render adds x and y to each object's band-relative rect, and line
// becomes ctx.line while that band's objects are expanded.
struct Placement
{
    const Band *band;
    int line;     // -1 outside the detail
    double x;     // millimetres, left of the band
    double y;     // millimetres, top of the band
};

// Running state of the first pass. y is the next free position on the last entry of pages,
// pageHasBody tells whether a body band already sits on that page, and inDetail makes startPage
// repeat the column header while detail lines run. tmpl is held by reference, so a Layout must not
// outlive its template.
struct Layout
{
    const ReportTemplate &tmpl;
    QSizeF paper;
    double contentLeft = 0;
    double contentTop = 0;
    double contentBottom = 0;
    double columnWidth = 0;
    // One vector of placements per page; put appends to the last one, so startPage must have run
    // before any put.
    QVector<QVector<Placement>> pages;
    double y = 0;
    bool pageHasBody = false;
    bool inDetail = false;

    explicit Layout(const ReportTemplate &t) : tmpl(t) {}

    // Pointers into tmpl.bands in template order, with every band of the type included; they stay
    // valid only while tmpl.bands is unchanged.
    QVector<const Band *> bandsOf(BandType type) const
    {
        QVector<const Band *> list;
        for (const Band &b : tmpl.bands)
            if (b.type == type)
                list.append(&b);
        return list;
    }

    double heightOf(BandType type) const
    {
        double h = 0;
        for (const Band *b : bandsOf(type))
            h += b->height;
        return h;
    }

    // Lowest y a body band may reach, since page footers take the strip above contentBottom.
    // Example: A4 portrait, 10 mm margins and one 8 mm page footer give 297 - 10 - 8 = 279.
    double limit() const { return contentBottom - heightOf(BandType::PageFooter); }

    // A negative x means the left content edge; y is the current running position, and advancing
    // it is left to the caller.
    void put(const Band *band, int line, double x = -1)
    {
        pages.last().append({band, line, x < 0 ? contentLeft : x, y});
    }

    // Stacks from contentTop the title (first page only), the page header and, inside the detail
    // run, the column header; pageHasBody is reset so the next body band always lands here.
    void startPage(bool first)
    {
        pages.append(QVector<Placement>());
        y = contentTop;
        pageHasBody = false;
        if (first) {
            for (const Band *b : bandsOf(BandType::Title)) {
                put(b, -1);
                y += b->height;
            }
        }
        for (const Band *b : bandsOf(BandType::PageHeader)) {
            put(b, -1);
            y += b->height;
        }
        if (inDetail) {
            for (const Band *b : bandsOf(BandType::ColumnHeader)) {
                put(b, -1);
                y += b->height;
            }
        }
    }

    // Footers go at limit() rather than at y, so they sit at the foot however full the page is.
    void finishPage()
    {
        double footerY = limit();
        for (const Band *b : bandsOf(BandType::PageFooter)) {
            pages.last().append({b, -1, contentLeft, footerY});
            footerY += b->height;
        }
    }

    // Makes room for `height`; a band taller than an empty page is placed anyway.
    void ensureRoom(double height)
    {
        // The 1e-6 tolerance keeps a band that fills the page exactly from breaking over rounding;
        // without the pageHasBody test an oversized band would leave an empty page behind it.
        if (y + height > limit() + 1e-6 && pageHasBody) {
            finishPage();
            startPage(false);
        }
    }

    void body(const Band *band, int line)
    {
        ensureRoom(band->height);
        put(band, line);
        y += band->height;
        pageHasBody = true;
    }
};

// Absolute names are only normalized; relative ones go through Paths::resolve.
QString resolvePicture(const QString &name)
{
    if (name.isEmpty())
        return {};
    if (QFileInfo(name).isAbsolute())
        return Paths::normalize(name);
    return Paths::resolve(name);
}

} // namespace

RenderedReport ReportEngine::render(const ReportTemplate &tmpl, const ReportData &input, bool designMode)
{
    // A copy, so design mode can add three blank lines without touching the caller's data; with no
    // lines the detail loop would place nothing to preview.
    ReportData data = input;
    if (designMode && data.lines.isEmpty())
        data.lines.resize(3);

    Layout layout(tmpl);
    layout.paper = tmpl.page.sizeMm();
    layout.contentLeft = tmpl.page.marginLeft;
    layout.contentTop = tmpl.page.marginTop;
    // contentBottom is measured from the paper's top edge; sizeMm has already swapped sides for
    // landscape.
    layout.contentBottom = layout.paper.height() - tmpl.page.marginBottom;
    const double contentWidth = layout.paper.width() - tmpl.page.marginLeft - tmpl.page.marginRight;

    layout.startPage(true);
    for (const Band *b : layout.bandsOf(BandType::MasterData))
        layout.body(b, -1);
    const QVector<const Band *> details = layout.bandsOf(BandType::Detail);
    // With no lines or no detail band, the column header is not placed either.
    if (!data.lines.isEmpty() && !details.isEmpty()) {
        const QVector<const Band *> columnHeaders = layout.bandsOf(BandType::ColumnHeader);
        // The column header goes with the first line so it never stands alone at a page's foot.
        double firstHeight = layout.heightOf(BandType::ColumnHeader);
        for (const Band *d : details)
            firstHeight += d->height;
        // Example: a 7 mm header and a 6 mm detail ask for 13 mm, so a page with 10 mm left breaks
        // before the header.
        layout.ensureRoom(firstHeight);
        for (const Band *b : columnHeaders) {
            layout.put(b, -1);
            layout.y += b->height;
        }
        // Set only after this first header is placed, so startPage adds it on the following pages
        // alone.
        layout.inDetail = true;
        for (const Band *d : details) {
            const int columns = qMax(1, d->columns);
            const double width = contentWidth / columns;
            for (int i = 0; i < data.lines.size(); i += columns) {
                layout.ensureRoom(d->height);
                for (int c = 0; c < columns && i + c < data.lines.size(); ++c)
                    layout.put(d, i + c, layout.contentLeft + c * width);
                // y and pageHasBody advance once per row of cells, not per cell, since the cells
                // share the row.
                layout.y += d->height;
                layout.pageHasBody = true;
            }
        }
        layout.inDetail = false;
    }
    for (const Band *b : layout.bandsOf(BandType::Footer))
        layout.body(b, -1);
    for (const Band *b : layout.bandsOf(BandType::Summary))
        layout.body(b, -1);
    // Closes the last page; every earlier page was closed by ensureRoom before its successor
    // opened.
    layout.finishPage();

    RenderedReport report;
    report.paperMm = layout.paper;
    report.landscape = tmpl.page.landscape;
    // The page count is known only now, which is why expression expansion waits for this second
    // pass.
    const int pageCount = int(layout.pages.size());
    for (int p = 0; p < pageCount; ++p) {
        RenderedPage page;
        ExpressionContext ctx;
        ctx.data = &data;
        ctx.page = p + 1;
        ctx.pages = pageCount;
        ctx.designMode = designMode;
        for (const Placement &pl : layout.pages.at(p)) {
            ctx.line = pl.line;
            for (const ReportObject &o : pl.band->objects) {
                RenderItem item;
                // The object's rect is relative to its band; the placement offset moves it into
                // page millimetres.
                item.rect = o.rect.translated(pl.x, pl.y);
                item.lineWidth = o.lineWidth;
                switch (o.kind) {
                case ObjectKind::Text:
                    item.kind = RenderItem::Kind::Text;
                    item.text = ctx.expand(o.text, o.format);
                    item.font = o.font.toFont();
                    item.align = o.align;
                    item.wordWrap = o.wordWrap;
                    item.frame = o.frame;
                    break;
                case ObjectKind::Line:
                    item.kind = RenderItem::Kind::Line;
                    break;
                case ObjectKind::Frame:
                    item.kind = RenderItem::Kind::Frame;
                    break;
                case ObjectKind::Picture: {
                    item.kind = RenderItem::Kind::Image;
                    const QString file = resolvePicture(ctx.expand(o.text));
                    // A pipe or a device named by a field would block or never end.
                    if (Paths::isRegularFile(file)) {
                        QImageReader reader(file);
                        item.image = reader.read();
                    }
                    // In design mode a missing picture shows as a frame plus its centred source
                    // text: the frame item is appended here and the text item by the append after
                    // the switch.
                    if (item.image.isNull() && designMode) {
                        item.kind = RenderItem::Kind::Frame;
                        page.items.append(item);
                        item.kind = RenderItem::Kind::Text;
                        item.text = o.text;
                        item.align = Qt::AlignCenter;
                        item.font = o.font.toFont();
                    }
                    break;
                }
                case ObjectKind::Barcode: {
                    item.kind = RenderItem::Kind::Barcode;
                    const QString value = ctx.expand(o.text);
                    QString error;
                    if (!Barcode::encode(o.barcodeType, value, o.showText, &item.barcode, &error)) {
                        // Data the symbology refuses prints as plain text rather than a wrong symbol.
                        item.kind = RenderItem::Kind::Text;
                        // In design mode an empty value falls back to the raw expression so the
                        // designer sees which field the barcode uses.
                        item.text = designMode && value.isEmpty() ? o.text : value;
                        item.font = o.font.toFont();
                        item.align = Qt::AlignCenter;
                    }
                    break;
                }
                }
                page.items.append(item);
            }
        }
        report.pages.append(page);
    }
    return report;
}

} // namespace Report
