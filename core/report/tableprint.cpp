/*
 * Prints a plain table of captioned columns and rows of values without a template, laying it out
 * straight into the same RenderedReport the template engine produces; toPdf writes that out. Pixel
 * widths are converted at 96 per inch, the page turns to landscape when the table is much wider
 * than portrait, and columns shrink in proportion to fit before the table is centred. The title
 * appears on the first page only, the page header and column header on every page, and numbered
 * footers are added once the page count is known. fromSnapshot turns a table snapshot into the
 * data render takes.
 */
#include "core/report/tableprint.h"

#include "core/report/reportdata.h"

namespace TablePrint {

namespace {

// Example: a 100-pixel column is 100 × 25.4 / 96 ≈ 26.46 mm.
constexpr double MmPerPixel = 25.4 / 96.0;
constexpr double Margin = 6;          // millimetres on every side
constexpr double TurnThreshold = 1.2; // wider than the page by 20 per cent turns it
constexpr double TitleHeight = 12;
constexpr double PageHeaderHeight = 7;
constexpr double HeaderRowHeight = 7;
constexpr double RowHeight = 6;
constexpr double FooterHeight = 7;

// Codes 8, 11, 13 and 1 select fixed portrait sizes; any other code gives 210 × 297.
QSizeF paperFor(int code)
{
    switch (code) {
    case 8:
        return {297, 420};
    case 11:
        return {148, 210};
    case 13:
        return {176, 250};
    case 1:
        return {215.9, 279.4};
    default:
        return {210, 297};
    }
}

QFont pixelFont(const QString &family, double pixels, bool bold = false)
{
    QFont f(family);
    f.setPointSizeF(pixels * 0.75); // 96 pixels to the inch, 72 points
    f.setBold(bold);
    return f;
}

Report::RenderItem text(const QRectF &rect, const QString &t, const QFont &font, Qt::Alignment align,
                        bool frame = false)
{
    Report::RenderItem item;
    item.kind = Report::RenderItem::Kind::Text;
    item.rect = rect;
    item.text = t;
    item.font = font;
    item.align = align;
    item.frame = frame;
    return item;
}

} // namespace

Report::RenderedReport render(const TablePrintJob &job)
{
    const QSizeF portrait = paperFor(job.paperSize);
    QVector<double> widths;
    double total = 0;
    for (const TablePrintColumn &c : job.data.columns) {
        // Widths below 1 pixel count as 1, so no column is zero wide.
        widths.append(qMax(1, c.width) * MmPerPixel);
        total += widths.last();
    }
    bool landscape = job.landscape;
    // Example: A4 portrait leaves 198 mm, so a table wider than 237.6 mm turns the page, while one
    // of 220 mm stays portrait and is shrunk.
    if (!landscape && total > (portrait.width() - 2 * Margin) * TurnThreshold)
        landscape = true;
    const QSizeF paper = landscape ? QSizeF(portrait.height(), portrait.width()) : portrait;
    const double contentWidth = paper.width() - 2 * Margin;
    // Scaling keeps the columns' proportions; a table narrower than the content width is not
    // stretched.
    if (total > contentWidth) {
        for (double &w : widths)
            w *= contentWidth / total;
        total = contentWidth;
    }
    // The leftover width is split evenly on both sides.
    const double left = Margin + (contentWidth - total) / 2;

    const QFont titleFont = pixelFont(QStringLiteral("黑体"), 20, true);
    const QFont headerFont = pixelFont(QStringLiteral("宋体"), 14);
    const QFont bodyFont = pixelFont(QStringLiteral("宋体"), 14);
    const QFont footerFont = pixelFont(QStringLiteral("Arial"), 13);
    // Header alignment codes 0 and 1 centre the page header; any other value puts it on the right.
    const Qt::Alignment pageHeaderAlign =
        (job.headerAlignment == 0 || job.headerAlignment == 1 ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter;
    // bottom is the top of the footer strip: rows stop above it and footers are drawn in it.
    const double bottom = paper.height() - Margin - FooterHeight;

    Report::RenderedReport report;
    report.title = job.title;
    report.paperMm = paper;
    report.landscape = landscape;

    // Shared by the lambdas and the row loop: startPage resets it, and columnHeader and each row
    // advance it.
    double y = 0;
    auto columnHeader = [&](Report::RenderedPage &page) {
        double x = left;
        for (int c = 0; c < job.data.columns.size(); ++c) {
            page.items.append(text(QRectF(x, y, widths.at(c), HeaderRowHeight), job.data.columns.at(c).caption,
                                   headerFont, Qt::AlignCenter, true));
            x += widths.at(c);
        }
        y += HeaderRowHeight;
    };
    auto startPage = [&](bool first) {
        report.pages.append(Report::RenderedPage());
        Report::RenderedPage &page = report.pages.last();
        y = Margin;
        if (first && !job.title.isEmpty()) {
            page.items.append(text(QRectF(Margin, y, contentWidth, TitleHeight), job.title, titleFont, Qt::AlignCenter));
            y += TitleHeight;
        }
        if (!job.pageHeader.isEmpty()) {
            page.items.append(text(QRectF(Margin, y, contentWidth, PageHeaderHeight), job.pageHeader, headerFont,
                                   pageHeaderAlign));
            y += PageHeaderHeight;
        }
        columnHeader(page);
    };

    startPage(true);
    for (const QVariantList &row : job.data.rows) {
        // The check comes before each row, so every page holds at least its headers. Example: A4
        // portrait with no title or page header starts rows at 13 mm with bottom at 284 mm,
        // fitting 45 rows.
        if (y + RowHeight > bottom + 1e-6)
            startPage(false);
        Report::RenderedPage &page = report.pages.last();
        double x = left;
        for (int c = 0; c < job.data.columns.size(); ++c) {
            const TablePrintColumn &col = job.data.columns.at(c);
            // Cells beyond a short row's length stay blank; values beyond the column count are
            // ignored.
            const QString value = c < row.size() ? Report::formatValue(row.at(c), col.format) : QString();
            // Only the horizontal part of the column's alignment is used, with none meaning left;
            // the vertical part is always centred.
            Qt::Alignment h = col.alignment & Qt::AlignHorizontal_Mask;
            if (!h)
                h = Qt::AlignLeft;
            page.items.append(text(QRectF(x, y, widths.at(c), RowHeight), value, bodyFont, h | Qt::AlignVCenter, true));
            x += widths.at(c);
        }
        y += RowHeight;
    }
    // Footers are added after all rows, once the page list is complete; the page number follows
    // the custom footer text when one is set.
    for (int p = 0; p < report.pages.size(); ++p) {
        const QString number = QStringLiteral("第%1页").arg(p + 1);
        const QString footer = job.pageFooter.isEmpty() ? number : job.pageFooter + QStringLiteral("    ") + number;
        report.pages[p].items.append(
            text(QRectF(Margin, bottom, contentWidth, FooterHeight), footer, footerFont, Qt::AlignCenter));
    }
    return report;
}

bool toPdf(const TablePrintJob &job, const QString &path, QString *error)
{
    return render(job).writePdf(path, error);
}

} // namespace TablePrint

// Copies captions, widths and horizontal alignment, then reads every cell as a string, through
// snapshot.text when it is set and otherwise through the cell value's toString.
TablePrintData TablePrint::fromSnapshot(const TableSnapshot &snapshot)
{
    TablePrintData data;
    for (const TableColumn &c : snapshot.columns) {
        TablePrintColumn column;
        // Two-level titles ("积分区间|最低积分") print as one line.
        column.caption = QString(c.caption).replace(QLatin1Char('|'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        column.width = c.width;
        column.alignment = c.alignment & Qt::AlignHorizontal_Mask;
        data.columns.append(column);
    }
    for (int row = 0; row < snapshot.rowCount; ++row) {
        QVariantList values;
        for (int col = 0; col < snapshot.columns.size(); ++col)
            values << (snapshot.text ? snapshot.text(row, col) : snapshot.value(row, col).toString());
        data.rows.append(values);
    }
    return data;
}
