#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A sales document printed as plain text on the receipt printer, laid out by the shop's
// template PrintFormat/xpjlt.piv:
//   [Title]  Count, T0..   lines printed once, with the current line's values
//   [Data]   Count, D0..   lines printed for every sales line
//   [Footer] Count, F0..   lines printed once, with the first line's values
// A template line holds placeholders [name] or [name,width]; widths count GBK bytes, so a
// Chinese character takes two printer columns.
struct ReceiptTemplate
{
    QStringList title;
    QStringList data;
    QStringList footer;
    // The file it was read from, and why it cannot be printed (a Count or the file past its
    // limit); render() refuses a template with a problem.
    QString path;
    QString problem;

    // PrintFormat/xpjlt.piv under the program folder.
    static QString defaultPath();
    // Reads the file as the settings are read (UTF-8, or GBK when it is not UTF-8). A missing
    // file, section or Count gives no lines; a missing line key an empty line.
    static ReceiptTemplate load(const QString &path = defaultPath());
};

// What a receipt shows of one sales document. Field names are the table's columns in capitals.
struct ReceiptDocument
{
    QVariantMap header;        // ID, KHBM, KHMC, ZJE, SS, QK, JF
    QList<QVariantMap> lines;  // SPBM, SPMC, SL, DJ, JE, BZ, in grid order
    int currentLine = 0;       // the grid's current line, whose values the title shows
    QString userCode;          // the logged-in employee ([czybm])
};

namespace RawReceipt {

// No receipt printer comes near these; a template past them is refused, not printed.
inline constexpr int MaxWidth = 255;             // a placeholder's width, in bytes
inline constexpr int MaxSectionLines = 100;      // a section's Count
inline constexpr qsizetype MaxReceiptBytes = 4 << 20; // the whole receipt

// The receipt printer's port.
inline constexpr const char *Port = "LPT1";

// Replaces the placeholders of one template line with the document's header values and
// `line`'s values. False with the reason when a width is not a number from 0 to MaxWidth.
bool convertLine(const QString &templateLine, const ReceiptDocument &document, const QVariantMap &line,
                 QString *out, QString *error = nullptr);

// The bytes for the printer: 1C 26, every converted line in GBK ending in CR LF, 1C 2E.
// False with the reason (and nothing to print) when the template has a problem, a line cannot
// be converted or the receipt would pass MaxReceiptBytes.
bool render(const ReceiptTemplate &layout, const ReceiptDocument &document, QByteArray *bytes,
            QString *error = nullptr);

// Renders and writes the receipt to the printer port. False with the reason when a line
// cannot be converted or the port cannot be opened or written; nothing is retried.
bool print(const ReceiptTemplate &layout, const ReceiptDocument &document, QString *error = nullptr,
           const QString &port = QLatin1String(Port));

} // namespace RawReceipt
