#pragma once

#include <QString>

// A print template of the test's program folder, written as a shop edits one in "设计".
namespace TemplateFile {

// Writes PrintFormat/<fileName> on A4: one text object in the detail band, one in its footer.
// False when the file cannot be written.
bool write(const QString &fileName, const QString &detailText, const QString &footerText);

} // namespace TemplateFile
