#pragma once

#include <QString>

class QSaveFile;

// Every file the programs replace whole (settings, print formats, shortcuts, statements, PDF
// files, workbooks, exported tables, backups and the shop's file itself) reaches the disk whole
// before it takes the old file's name, here.
namespace SaveFile {

// Puts what was written to `file` in the place of the old file only when all of it reached the
// disk: this Qt's QSaveFile::commit() reports success when its last flush failed (a full disk),
// and would put a short or empty file in place. On failure the old file stays as it was and
// `error` (when given) says why.
bool commit(QSaveFile &file, QString *error = nullptr);

// Puts `written` (a finished file beside `target`, written by a library that names its own
// file) in the place of `target` once it reached the disk; the folder's entry is made to
// reach it too. On failure `written` and `target` stay as they were and `error` says why.
bool replace(const QString &written, const QString &target, QString *error = nullptr);

// A full disk, a quota reached or a file size limit (errno).
bool isFullDisk(int code);
// Why a write failed, for "无法保存文件 …：<reason>": "磁盘空间不足" for a full disk, the
// system's words for another errno, else `fallback`.
QString reason(int code, const QString &fallback = {});

} // namespace SaveFile
