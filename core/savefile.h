#pragma once

#include <QString>

class QSaveFile;

// Every file the programs replace whole (settings, print formats, shortcuts, statements) is
// written through QSaveFile and put in place here.
namespace SaveFile {

// Puts what was written to `file` in the place of the old file only when all of it reached the
// disk: this Qt's QSaveFile::commit() reports success when its last flush failed (a full disk),
// and would put a short or empty file in place. On failure the old file stays as it was and
// `error` (when given) says why.
bool commit(QSaveFile &file, QString *error = nullptr);

} // namespace SaveFile
