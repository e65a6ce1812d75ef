#include "core/ui/filedialogs.h"

#include <QFileDialog>

namespace {
FileDialogs::Handler &handler()
{
    static FileDialogs::Handler h;
    return h;
}
} // namespace

namespace FileDialogs {

QString openFile(QWidget *parent, const QString &title, const QString &folder, const QString &filter)
{
    if (handler())
        return handler()(Kind::Open, title, folder, filter);
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

QString saveFile(QWidget *parent, const QString &title, const QString &suggested, const QString &filter)
{
    if (handler())
        return handler()(Kind::Save, title, suggested, filter);
    return QFileDialog::getSaveFileName(parent, title, suggested, filter);
}

QString folder(QWidget *parent, const QString &title, const QString &start)
{
    if (handler())
        return handler()(Kind::Folder, title, start, QString());
    return QFileDialog::getExistingDirectory(parent, title, start);
}

void setHandler(Handler h) { handler() = std::move(h); }

} // namespace FileDialogs
