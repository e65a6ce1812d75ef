/*
 * Edits the print formats of one code in a grid. showForCode either passes the code to an
 * installed show handler or runs the dialog modally, load fills a PrintFormatTable and copies it
 * into the grid, and cell edits flow back into the table through itemChanged. The delegate marks
 * the table modified whenever an editor opens, and gives the file column a line edit with an
 * ellipsis button that opens a file chooser. Design, save and closing first commit any open editor
 * so the table holds what is typed, and closing asks to save unsaved edits.
 */
#include "ui/printformats/tgg_dj.h"

#include "core/database.h"
#include "core/messages.h"
#include "core/paths.h"
#include "core/report/printformats.h"
#include "core/ui/filedialogs.h"
#include "ui/report/reportdesigner.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

QString TGG_DJ::PrintFormatCaller;

namespace {

enum Column { CodeColumn, NameColumn, FileColumn };

// Function-local static, so the handler exists on first use whatever the order of static
// initialisation; it is empty until setShowHandler installs one.
TGG_DJ::ShowHandler &showHandler()
{
    static TGG_DJ::ShowHandler h;
    return h;
}

} // namespace

// Cell editors: entering one puts the row into editing; "位置" carries the ellipsis button.
class TGG_DJ::Delegate : public QStyledItemDelegate
{
public:
    explicit Delegate(TGG_DJ *dialog) : QStyledItemDelegate(dialog), m_dialog(dialog) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Opening any editor marks the table modified, even if the text is then left unchanged, so
        // closing will ask to save.
        m_dialog->m_table.markEditing();
        if (index.column() != FileColumn) {
            QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
            m_editor = editor;
            return editor;
        }
        auto *box = new QWidget(parent);
        auto *layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *edit = new QLineEdit(box);
        edit->setObjectName(QStringLiteral("fileEdit"));
        auto *button = new QToolButton(box);
        button->setText(QStringLiteral("..."));
        button->setObjectName(QStringLiteral("ellipsis"));
        layout->addWidget(edit, 1);
        layout->addWidget(button);
        // Focus given to the cell editor passes to its line edit, so typing goes into the file
        // name and not into the container.
        box->setFocusProxy(edit);
        TGG_DJ *dialog = m_dialog;
        QObject::connect(button, &QToolButton::clicked, dialog, [dialog] { dialog->chooseFile(); });
        // A QPointer, so the pointer becomes null if the editor is deleted without passing through
        // destroyEditor.
        m_editor = box;
        return box;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // The object name tells the file editor apart from the default editors of the other
        // columns.
        if (auto *edit = editor->findChild<QLineEdit *>(QStringLiteral("fileEdit")))
            edit->setText(index.data(Qt::EditRole).toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *edit = editor->findChild<QLineEdit *>(QStringLiteral("fileEdit")))
            model->setData(index, edit->text(), Qt::EditRole);
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        if (m_editor == editor)
            m_editor = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    // Writes what an open editor holds, as leaving the cell would.
    void commitOpen()
    {
        if (QWidget *editor = m_editor) {
            // commitData writes the text into the item, which reaches the table through
            // itemChanged; closeEditor with NoHint then ends editing without moving to another
            // cell.
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }

    QWidget *openEditor() const { return m_editor; }

private:
    TGG_DJ *m_dialog;
    mutable QPointer<QWidget> m_editor;
};

TGG_DJ::TGG_DJ(Database &db, QWidget *parent) : QDialog(parent), m_table(db)
{
    setWindowTitle(QStringLiteral("打印格式设置"));
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint);
    auto *root = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    m_exit = new QPushButton(QStringLiteral("退出"));
    m_design = new QPushButton(QStringLiteral("设计"));
    m_save = new QPushButton(QStringLiteral("保存"));
    for (QPushButton *b : {m_exit, m_design, m_save}) {
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    bar->addStretch();
    root->addLayout(bar);
    connect(m_exit, &QPushButton::clicked, this, &QWidget::close);
    connect(m_design, &QPushButton::clicked, this, &TGG_DJ::design);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });

    m_grid = new QTableWidget(0, 3, this);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("代码"), QStringLiteral("名称"), QStringLiteral("位置")});
    m_grid->setColumnHidden(CodeColumn, true);
    m_grid->setColumnWidth(NameColumn, 200);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->setDefaultSectionSize(24);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    m_delegate = new Delegate(this);
    m_grid->setItemDelegate(m_delegate);
    root->addWidget(m_grid, 1);
    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // The grid's own fill must not count as edits; changes to the hidden code column are never
        // passed on.
        if (m_filling)
            return;
        if (item->column() == NameColumn)
            m_table.setName(item->row(), item->text());
        else if (item->column() == FileColumn)
            m_table.setFile(item->row(), item->text());
    });
    resize(560, 260);
}

TGG_DJ::~TGG_DJ() = default;

void TGG_DJ::showForCode(Database &db, const QString &code, QWidget *parent)
{
    if (showHandler()) {
        showHandler()(code);
        return;
    }
    // Without a handler, the dialog lives on the stack for one modal run and loads the code afresh
    // on each call.
    TGG_DJ dialog(db, parent);
    dialog.load(code);
    dialog.exec();
}

void TGG_DJ::setShowHandler(ShowHandler handler) { showHandler() = std::move(handler); }

void TGG_DJ::load(const QString &code)
{
    try {
        m_table.load(code);
    } catch (const DbError &e) {
        // A failed load leaves an empty table, so the grid shows no rows instead of rows of
        // another code.
        m_table.clear();
        Messages::error(e.text());
    }
    fillGrid();
}

void TGG_DJ::fillGrid()
{
    m_filling = true;
    m_grid->setRowCount(int(m_table.rows().size()));
    for (int r = 0; r < m_table.rows().size(); ++r) {
        const PrintFormatTable::Row &row = m_table.rows().at(r);
        m_grid->setItem(r, CodeColumn, new QTableWidgetItem(row.code));
        m_grid->setItem(r, NameColumn, new QTableWidgetItem(row.name));
        m_grid->setItem(r, FileColumn, new QTableWidgetItem(row.file));
    }
    // The first name cell becomes current so that Design and the ellipsis button have a row to act
    // on.
    if (m_grid->rowCount() > 0)
        m_grid->setCurrentCell(0, NameColumn);
    m_filling = false;
}

void TGG_DJ::commitEditor() { m_delegate->commitOpen(); }

void TGG_DJ::chooseFile()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    // The table counts as modified once the chooser opens, even if it is then cancelled.
    m_table.markEditing();
    const QString chosen = FileDialogs::openFile(this, QStringLiteral("选择打印格式"),
                                                 Paths::resolve(QStringLiteral(".\\PrintFormat")),
                                                 QStringLiteral("*.frf (*.frf)"));
    if (chosen.isEmpty())
        return;
    const QString name = PrintFormatTable::fileNameOnly(chosen);
    // The open editor gets the name too; otherwise committing it later would write its old text
    // back over the chosen name.
    if (QWidget *editor = m_delegate->openEditor()) {
        if (auto *edit = editor->findChild<QLineEdit *>(QStringLiteral("fileEdit")))
            edit->setText(name);
    }
    // Setting the item text goes through itemChanged, which stores the name in the table.
    m_grid->item(row, FileColumn)->setText(name);
}

void TGG_DJ::design()
{
    // Committing first makes the table hold a file name still being typed in the cell.
    commitEditor();
    const int row = m_grid->currentRow();
    if (row < 0 || row >= m_table.rows().size())
        return;
    // There is no skin to switch off for the front counter here; the designer opens the same way.
    QString error;
    const QString path = PrintFormats::templatePath(m_table.rows().at(row).file, &error);
    // An empty path means templatePath refused the name, and its reason is in error.
    if (path.isEmpty()) {
        Messages::warning(error);
        return;
    }
    ReportDesigner::design(path, this);
}

bool TGG_DJ::save(bool quiet)
{
    commitEditor();
    QString error;
    int refusedRow = -1;
    if (!m_table.save(&error, &refusedRow)) {
        // A refused row of -1 means the database write failed, and only a plain failure message is
        // shown; a refused file name is shown with its reason and its cell is selected.
        if (refusedRow < 0) {
            Messages::plain(QStringLiteral("保存失败！"));
            return false;
        }
        // The name stays in its cell for the user to mend.
        Messages::warning(error);
        m_grid->setCurrentCell(refusedRow, FileColumn);
        m_grid->setFocus();
        return false;
    }
    if (!quiet)
        Messages::information(QStringLiteral("保存成功！"));
    return true;
}

void TGG_DJ::reject()
{
    // The close box, Esc and "退出" all end here.
    commitEditor();
    if (m_table.isModified()) {
        const Messages::Answer answer = Messages::question(QStringLiteral("当前还没有保存，是否现在保存？"),
                                                           Messages::DefaultCaption, Messages::Buttons::YesNoCancel);
        if (answer == Messages::Answer::Cancel)
            return;
        // A failing save keeps the dialog open with its edits instead of dropping them.
        if (answer == Messages::Answer::Yes && !save(true))
            return;
    }
    PrintFormatCaller = QStringLiteral("H");
    // The cache is emptied so that the next load starts without leftover rows.
    m_table.clear();
    QDialog::reject();
}

void TGG_DJ::keyPressEvent(QKeyEvent *event)
{
    // Enter moves focus as Tab does instead of reaching QDialog, which would treat it as accepting
    // the dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}
