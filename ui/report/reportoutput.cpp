/*
 * Sends a laid-out report to a preview window or the default printer and paints its pages onto any
 * QPrinter. preview and print both refuse a report with no pages, then hand the report to the
 * installed handler if there is one; otherwise they build a high-resolution printer, set it up
 * with setUpPrinter and paint through paint. paint owns the page loop, the optional progress
 * window and the checks after painting: a painter that fails to start or end, and a PDF file that
 * was cut short. Errors come back as user-facing text through the optional `error` pointer.
 */
#include "ui/report/reportoutput.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QStorageInfo>

#include <algorithm>
#include <memory>

namespace ReportOutput {

namespace {

// A function-local static, so the handler is created on first use and shared by every caller in
// this namespace.
Handler &handler()
{
    static Handler h;
    return h;
}

// Reports with this many pages or more show the progress window.
constexpr int ProgressThreshold = 10;

} // namespace

// Moving an empty function in clears the handler, so preview and print go back to the real dialog
// and printer.
void setHandler(Handler h) { handler() = std::move(h); }

void setUpPrinter(const Report::RenderedReport &report, QPrinter *printer)
{
    // Full-page mode lets the report's own page layout, margins included, place the content
    // instead of the printer's printable area.
    printer->setFullPage(true);
    printer->setPageLayout(report.pageLayout());
    printer->setDocName(report.title);
}

namespace {

QString cannotPrint(const QPrinter &printer)
{
    // A PDF printer fails on its output file, so the message names the file; any other printer is
    // named by its printer name.
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return QStringLiteral("无法写入文件：%1").arg(printer.outputFileName());
    return QStringLiteral("无法使用打印机：%1").arg(printer.printerName());
}

// Qt's PDF engine writes the printer's file itself and reports no failed write: a file that
// does not end as every PDF ends was cut short (a full disk).
QString unfinishedPdf(const QPrinter &printer)
{
    const QString path = printer.outputFileName();
    QFile file(path);
    QByteArray tail;
    // Reads at most the last 32 bytes. A file that cannot be opened or is empty leaves `tail`
    // empty, which fails the check below. Trimming drops the trailing newline a PDF may end with.
    if (file.open(QIODevice::ReadOnly) && file.size() > 0 && file.seek(std::max<qint64>(0, file.size() - 32)))
        tail = file.readAll().trimmed();
    if (tail.endsWith("%%EOF"))
        return {};
    const QStorageInfo disk(QFileInfo(path).absolutePath());
    // Less than 64 KiB free on a valid volume is read as a full disk. Otherwise the message only
    // says the file was not completely written.
    const bool full = disk.isValid() && disk.bytesAvailable() < 64 * 1024;
    return QStringLiteral("无法保存文件 %1：%2").arg(path, full ? QStringLiteral("磁盘空间不足") : QStringLiteral("文件没有完整写出"));
}

} // namespace

bool paint(const Report::RenderedReport &report, QPrinter *printer, const Progress &progress, QWidget *parent,
           QString *error)
{
    Progress report_progress = progress;
    std::unique_ptr<QProgressDialog> dialog;
    const int total = int(report.pages.size());
    // The built-in progress window is used only when the caller passed no callback, the report has
    // at least ProgressThreshold pages and a widget application is running. A plain
    // QCoreApplication, such as a console run, paints without it.
    if (!report_progress && total >= ProgressThreshold && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        dialog = std::make_unique<QProgressDialog>(QStringLiteral("正在打印..."), QStringLiteral("取消"), 0, total,
                                                   parent);
        dialog->setWindowModality(Qt::WindowModal);
        // Window-modal, and hidden unless printing lasts past 300 ms, so fast prints never flash a
        // window.
        dialog->setMinimumDuration(300);
        QProgressDialog *d = dialog.get();
        report_progress = [d](int done, int) {
            d->setValue(done);
            // Processing events lets the dialog repaint and receive the Cancel click while the
            // loop is still painting.
            QCoreApplication::processEvents();
            return !d->wasCanceled();
        };
    }
    QPainter painter;
    if (!painter.begin(printer)) {
        if (error)
            *error = cannotPrint(*printer);
        return false;
    }
    for (int i = 0; i < total; ++i) {
        // The callback runs before each page with the number of pages already done. Cancelling
        // ends the painter and returns false without touching `error`, which is how callers tell a
        // cancel from a failure.
        if (report_progress && !report_progress(i, total)) {
            painter.end();
            return false;
        }
        // Every page after the first starts a new sheet. Calling newPage before page 0 would add a
        // blank leading page.
        if (i > 0)
            printer->newPage();
        report.paintPage(painter, i);
    }
    // A printer's PDF file, not the preview's pages (painted through an engine of its own).
    const bool toPdfFile = printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()
                           && printer->paintEngine() && printer->paintEngine()->type() == QPaintEngine::Pdf;
    // A failed end means the device could not finish, such as an unwritable file or spooler, so it
    // gets the same message as a failed begin.
    if (!painter.end()) {
        if (error)
            *error = cannotPrint(*printer);
        return false;
    }
    if (toPdfFile) {
        if (const QString unfinished = unfinishedPdf(*printer); !unfinished.isEmpty()) {
            if (error)
                *error = unfinished;
            return false;
        }
    }
    // The final call with done equal to total takes the built-in dialog to its maximum before it
    // is destroyed on return.
    if (report_progress)
        report_progress(total, total);
    return true;
}

bool preview(const Report::RenderedReport &report, QWidget *parent, QString *error)
{
    if (report.pages.isEmpty()) {
        if (error)
            *error = QStringLiteral("没有可打印的内容");
        return false;
    }
    if (handler())
        return handler()(Action::Preview, report);
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(report, &printer);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(report.title.isEmpty() ? QStringLiteral("打印预览") : report.title);
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    // The dialog paints both its pages on screen and the prints started from it.
    QString failure;
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter *p) {
        QString reason;
        // Passing no progress callback lets paint show its own progress window over the preview
        // for long reports. A cancel leaves `reason` empty and is not stored. If several prints
        // fail, the last reason is kept.
        if (!paint(report, p, {}, &dialog, &reason) && !reason.isEmpty())
            failure = reason;
    });
    dialog.exec();
    // Only a print started from the preview can fill `failure`. Closing the window without
    // printing returns true.
    if (!failure.isEmpty()) {
        if (error)
            *error = failure;
        return false;
    }
    return true;
}

bool print(const Report::RenderedReport &report, QString *error, QWidget *parent)
{
    if (report.pages.isEmpty()) {
        if (error)
            *error = QStringLiteral("没有可打印的内容");
        return false;
    }
    if (handler())
        return handler()(Action::Print, report);
    // Fails before any printer is built when the system has no default printer.
    if (QPrinterInfo::defaultPrinter().isNull()) {
        if (error)
            *error = QStringLiteral("没有找到默认打印机");
        return false;
    }
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    setUpPrinter(report, &printer);
    printer.setCopyCount(1);
    QString reason;
    if (!paint(report, &printer, {}, parent, &reason)) {
        if (error)
            *error = reason.isEmpty() ? QStringLiteral("打印已取消") : reason;
        return false;
    }
    return true;
}

} // namespace ReportOutput
