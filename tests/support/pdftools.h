#pragma once

#include <QString>
#include <QStringList>

// Looking into PDF files the way a reader would: poppler's pdftotext, pdftoppm and zbarimg.
namespace PdfTools {

// Text of the PDF (of pages first..last when given), in reading layout.
QString text(const QString &pdf, int firstPage = 0, int lastPage = 0);
int pageCount(const QString &pdf);
// Renders one page to PNG at `dpi`; the path of the PNG, empty on failure.
QString pageImage(const QString &pdf, int page, const QString &outputBase, int dpi = 300);
// The barcodes zbarimg finds on one page, as "TYPE:data".
QStringList barcodes(const QString &pdf, int page, const QString &workFolder);
// Page size in points as pdfinfo reports it ("842 x 595").
QString pageSize(const QString &pdf);

} // namespace PdfTools
