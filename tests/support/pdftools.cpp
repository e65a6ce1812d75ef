/*
 * Runs the poppler command-line tools and zbarimg as child processes and reads their standard
 * output. Each wait is capped at 60 seconds, and a timeout gives empty text, so callers then see
 * empty strings, a page count of 0 or no barcodes.
 */
#include "tests/support/pdftools.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace {

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Finds the line starting with the key and a colon in pdfinfo's output and returns what follows,
// trimmed, e.g. "Pages: 3" gives "3". The key goes into the pattern as it is.
QString info(const QString &pdf, const QString &key)
{
    const QString out = run(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpression re(QLatin1Char('^') + key + QStringLiteral(":\\s*(.*)$"),
                                QRegularExpression::MultilineOption);
    return re.match(out).captured(1).trimmed();
}

} // namespace

namespace PdfTools {

QString text(const QString &pdf, int firstPage, int lastPage)
{
    QStringList args{QStringLiteral("-layout")};
    // A bound of zero or less is left out, so pdftotext uses its own first or last page; "-" sends
    // the text to standard output.
    if (firstPage > 0)
        args << QStringLiteral("-f") << QString::number(firstPage);
    if (lastPage > 0)
        args << QStringLiteral("-l") << QString::number(lastPage);
    args << pdf << QStringLiteral("-");
    return run(QStringLiteral("pdftotext"), args);
}

int pageCount(const QString &pdf) { return info(pdf, QStringLiteral("Pages")).toInt(); }

QString pageSize(const QString &pdf)
{
    const QString size = info(pdf, QStringLiteral("Page size"));
    const QRegularExpression re(QStringLiteral("([\\d.]+) x ([\\d.]+)"));
    const auto m = re.match(size);
    // Sizes are rounded to whole points, e.g. "595.276 x 841.89 pts (A4)" becomes "595 x 842".
    return m.hasMatch() ? QStringLiteral("%1 x %2").arg(qRound(m.captured(1).toDouble())).arg(qRound(m.captured(2).toDouble()))
                        : QString();
}

QString pageImage(const QString &pdf, int page, const QString &outputBase, int dpi)
{
    // -singlefile keeps pdftoppm from adding a page number, so the file is exactly outputBase plus
    // ".png".
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                     QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                     QString::number(page), QStringLiteral("-singlefile"), pdf, outputBase});
    const QString png = outputBase + QStringLiteral(".png");
    return QFileInfo::exists(png) ? png : QString();
}

QStringList barcodes(const QString &pdf, int page, const QString &workFolder)
{
    // The PNG is written as page<N>.png in workFolder and left there.
    const QString png = pageImage(pdf, page, workFolder + QStringLiteral("/page%1").arg(page));
    if (png.isEmpty())
        return {};
    const QString out = run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png});
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace PdfTools
