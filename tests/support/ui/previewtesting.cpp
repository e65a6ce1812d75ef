/*
 * Polls every 20 ms for a visible print preview dialog and answers the first one found, then stops
 * and deletes its own timer. The timer has no parent and polls until a preview shows, so this must
 * be called before the code that opens the preview, whose modal loop lets the timer fire.
 */
#include "tests/support/ui/previewtesting.h"

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>

namespace PreviewTesting {

void answerNextPreview(const QString &pdf, const std::function<void(QPrintPreviewWidget &)> &look)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, pdf, look] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QPrintPreviewDialog *>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            timer->stop();
            timer->deleteLater();
            // look receives the dialog's page view before anything is printed or closed.
            auto *view = dialog->findChild<QPrintPreviewWidget *>();
            if (look)
                look(*view);
            if (!pdf.isEmpty()) {
                dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
                dialog->printer()->setOutputFileName(pdf);
                // Printing straight from the view writes the PDF without the file dialog that the
                // print button would open.
                view->print();
                // The print button closes the preview as accepted once it printed.
                dialog->accept();
                return;
            }
            // Without a file the dialog is closed rather than accepted.
            dialog->close();
            return;
        }
    });
    timer->start(20);
}

} // namespace PreviewTesting
