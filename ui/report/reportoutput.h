#pragma once

#include "core/report/renderedreport.h"

#include <functional>

class QPrinter;
class QWidget;

// Where a laid-out report goes: the preview window or the default printer (a PDF file is
// RenderedReport::writePdf). Preview and print go through a handler that tests replace, so no modal window blocks them.
namespace ReportOutput {

enum class Action { Preview, Print };
// What a handler did with a report: true (shown and printed), false (failed), or Closed: a
// preview closed without printing.
struct HandlerResult
{
    enum Kind { Failed, Done, Closed };
    Kind kind;
    HandlerResult(bool done) : kind(done ? Done : Failed) {}
    HandlerResult(Kind k) : kind(k) {}
};
// (action, report) -> what became of it.
using Handler = std::function<HandlerResult(Action, const Report::RenderedReport &)>;
void setHandler(Handler handler); // empty handler: the real preview and printer again

// (pages done, pages in all) -> false to cancel.
using Progress = std::function<bool(int, int)>;

// Shows the preview (QPrintPreviewDialog), from which the user prints. False with the reason
// when the report has no page or a print started from the preview failed; closing the preview
// without printing, or cancelling a print, is no failure. `printed` tells whether the report
// went to a printer from the preview (closing it with Esc sends nothing).
bool preview(const Report::RenderedReport &report, QWidget *parent = nullptr, QString *error = nullptr,
             bool *printed = nullptr);
// Prints every page, one copy, on the default printer. False with the reason.
bool print(const Report::RenderedReport &report, QString *error = nullptr, QWidget *parent = nullptr);

// Paints the pages onto a printer set up for the report. Long reports report their progress
// and stop when `progress` answers false; `progress` empty shows a cancellable progress window
// for long reports when a GUI runs. False when cancelled (`error` stays empty) or when the
// printer or file cannot be written (`error` says why).
bool paint(const Report::RenderedReport &report, QPrinter *printer, const Progress &progress = {},
           QWidget *parent = nullptr, QString *error = nullptr);
// Sets the printer's paper, orientation and full-page mode for the report.
void setUpPrinter(const Report::RenderedReport &report, QPrinter *printer);

} // namespace ReportOutput
