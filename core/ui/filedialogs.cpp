/*
 * Sends every file and folder chooser through one process-wide handler. When a handler is set, it
 * answers in place of a dialog. Otherwise run opens a modal QFileDialog with the accept and file
 * mode that matches the call. Both ways give an empty string for Cancel, so callers treat them the
 * same.
 */
#include "core/ui/filedialogs.h"

#include <QFileDialog>
#include <QFileIconProvider>

namespace {
// The function-local static is made on first use, so setHandler and the three choosers always
// share one handler. An empty std::function tests false and sends the call to the real dialog.
FileDialogs::Handler &handler()
{
    static FileDialogs::Handler h;
    return h;
}

// The type column names a folder in Chinese: the shipped translations leave it English.
class FolderTypeNames : public QFileIconProvider
{
public:
    QString type(const QFileInfo &info) const override
    {
        if (info.isDir())
            return QStringLiteral("文件夹");
        return QFileIconProvider::type(info);
    }
};

QString run(QWidget *parent, const QString &title, const QString &start, const QString &filter,
            QFileDialog::AcceptMode accept, QFileDialog::FileMode mode)
{
    // The provider lives on this stack frame, which outlasts the dialog's exec below; the dialog
    // only borrows it.
    FolderTypeNames names;
    QFileDialog dialog(parent, title, start, filter);
    dialog.setIconProvider(&names);
    dialog.setAcceptMode(accept);
    dialog.setFileMode(mode);
    if (mode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // Gives the first selected path, or empty when the list is empty.
    return dialog.selectedFiles().value(0);
}
} // namespace

namespace FileDialogs {

QString openFile(QWidget *parent, const QString &title, const QString &folder, const QString &filter)
{
    if (handler())
        return handler()(Kind::Open, title, folder, filter);
    return run(parent, title, folder, filter, QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
}

QString saveFile(QWidget *parent, const QString &title, const QString &suggested, const QString &filter)
{
    if (handler())
        return handler()(Kind::Save, title, suggested, filter);
    return run(parent, title, suggested, filter, QFileDialog::AcceptSave, QFileDialog::AnyFile);
}

QString folder(QWidget *parent, const QString &title, const QString &start)
{
    if (handler())
        return handler()(Kind::Folder, title, start, QString());
    return run(parent, title, start, QString(), QFileDialog::AcceptOpen, QFileDialog::Directory);
}

void setHandler(Handler h) { handler() = std::move(h); }

} // namespace FileDialogs
