#pragma once

#include <QString>

// The real print preview, answered the way a user answers it.
namespace PreviewTesting {

// When the next preview shows: prints from it to the PDF file `pdf` when one is given (as its
// print button does once a file is chosen), then closes it.
void answerNextPreview(const QString &pdf = QString());

} // namespace PreviewTesting
