#pragma once

#include <QString>

#include <functional>

class QWidget;

// File and folder choosers go through here so tests can answer them. An empty answer is Cancel.
namespace FileDialogs {

QString openFile(QWidget *parent, const QString &title, const QString &folder, const QString &filter);
QString saveFile(QWidget *parent, const QString &title, const QString &suggested, const QString &filter);
QString folder(QWidget *parent, const QString &title, const QString &start);

enum class Kind { Open, Save, Folder };
// (kind, title, start folder or suggested file, filter) -> chosen path, or empty for Cancel.
using Handler = std::function<QString(Kind, const QString &, const QString &, const QString &)>;
void setHandler(Handler handler); // empty handler: the real dialogs again

} // namespace FileDialogs
