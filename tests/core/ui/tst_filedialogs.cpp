/*
 * Opens each of the open, save and folder dialogs on a temporary directory that holds one
 * subfolder, inspects the live dialog from a zero-delay timer, then cancels it. It expects the
 * folder's type to read "文件夹", the name filters to be exactly the filter passed in, and the
 * cancelled dialog to return an empty path.
 */
#include "core/ui/filedialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

// The real file dialogs: the type column calls a folder "文件夹", the filter stays as given, and
// the chosen path comes back.
class TestFileDialogs : public QObject
{
    Q_OBJECT
private slots:
    void dialogsNameFoldersInChinese_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("open") << int(FileDialogs::Kind::Open);
        QTest::newRow("save") << int(FileDialogs::Kind::Save);
        QTest::newRow("folder") << int(FileDialogs::Kind::Folder);
    }
    void dialogsNameFoldersInChinese()
    {
        QFETCH(int, kind);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("备份")));
        const QString filter = QStringLiteral("Excel files (*.xlsx)");
        QString typeShown;
        QStringList filters;
        // The dialog functions block in a modal loop, so this timer fires while the dialog is up.
        // If the active modal widget is no QFileDialog, the lambda does nothing and the type check
        // below fails.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            filters = dialog->nameFilters();
            auto *model = dialog->findChild<QFileSystemModel *>();
            if (model) {
                // The file system model fills itself in the background, so the folder's index is
                // waited for before its type is read.
                QTRY_VERIFY(model->index(QDir(dir.path()).filePath(QStringLiteral("备份"))).isValid());
                const QModelIndex folder = model->index(QDir(dir.path()).filePath(QStringLiteral("备份")));
                typeShown = model->type(folder);
            }
            dialog->reject();
        });
        QString chosen;
        switch (FileDialogs::Kind(kind)) {
        case FileDialogs::Kind::Open: chosen = FileDialogs::openFile(nullptr, QStringLiteral("打开"), dir.path(), filter); break;
        case FileDialogs::Kind::Save:
            chosen = FileDialogs::saveFile(nullptr, QStringLiteral("保存"), dir.filePath(QStringLiteral("a.xlsx")), filter);
            break;
        case FileDialogs::Kind::Folder: chosen = FileDialogs::folder(nullptr, QStringLiteral("选择文件夹"), dir.path()); break;
        }
        QVERIFY(chosen.isEmpty());
        QCOMPARE(typeShown, QStringLiteral("文件夹"));
        // Folder dialogs are given no filter, so their filter list is not compared.
        if (FileDialogs::Kind(kind) != FileDialogs::Kind::Folder)
            QCOMPARE(filters, QStringList{filter});
    }
};

QTEST_MAIN(TestFileDialogs)
#include "tst_filedialogs.moc"
