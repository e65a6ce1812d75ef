#pragma once

#include <QString>

#include <functional>

class QPrintPreviewWidget;

// The real print preview, answered the way a user answers it.
namespace PreviewTesting {

// When the next preview shows: hands its page view to `look` when given, prints from it to the
// PDF file `pdf` when one is given (as its print button does once a file is chosen, which
// closes it as accepted); without a file it is closed without printing, as Esc does.
void answerNextPreview(const QString &pdf = QString(), const std::function<void(QPrintPreviewWidget &)> &look = {});

} // namespace PreviewTesting
