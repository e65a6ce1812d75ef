#pragma once

#include "core/gridcolumn.h"
#include "ui/documents/gridnavigator.h"

#include <QHash>
#include <QPersistentModelIndex>
#include <QSize>
#include <QWidget>

#include <functional>

class DataGrid;
class DbError;
class MasterTable;
class QAction;
class QHBoxLayout;
class QLineEdit;
class QToolBar;
class TDM_CS;

// What every master-data grid editor shares: the tool bar ("保存[&S]", "导出[&O]", "退出[&E]"),
// the filter bar, the record navigator, the grid over a MasterTable with Enter to the next cell,
// the save with its messages, the question when closing with unsaved changes, and the pinyin
// rebuild of the goods and members editors.
class MasterEditor : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        bool filter = false;           // "过滤：" over code and name
        bool exportButton = false;     // "导出[&O]"
        bool moveButtons = true;       // first, prior, next and last beside insert and delete
        QSize size;                    // the frame's size; invalid: the main picture less 6 x 4
        QStringList filterFields{QStringLiteral("BM"), QStringLiteral("MC")};
        bool loadOnOpen = true;        // false: the editor loads its list itself
    };

    // Takes `table` over and loads it; a failing load shows the database's text.
    MasterEditor(TDM_CS &dm, MasterTable *table, const QString &caption, const QVector<GridColumn> &columns,
                 const Options &options, QWidget *parent = nullptr);

    MasterTable &table() const { return *m_table; }
    TDM_CS &dataModule() const { return m_dm; }
    DataGrid *grid() const { return m_grid; }
    GridNavigator *navigator() const { return m_navigator; }
    QToolBar *toolBar() const { return m_toolBar; }
    QLineEdit *filterBox() const { return m_filter; }
    QAction *action(const QString &text) const { return m_actions.value(text); }

    // "保存[&S]": "保存成功！", or why the database refused it (see showWriteFailure()) with every
    // change kept.
    bool save();
    // "导出[&O]": the list as a workbook titled with the caption, 黑体 18.
    void exportList();
    // The navigator: a new row at the end of the list (see startNewRow()); the current row
    // deleted, unless the table refuses it ("提示：", warning); a stored row of a direct-mode
    // list, deleted in the database at once, only after a "是" ("否" preselected).
    void insertRow();
    void deleteRow();
    // "简拼[&J]": JP := pinyin initials of MC for every row shown, with the progress window.
    void rebuildPinyin();
    // "退出[&E]": closes the window and its frame, through the closing question.
    bool closeWindow();

    // The frame's size as the main window places it (see Options::size).
    static QSize mainPictureSize(QWidget *mdiChild);

protected:
    // A tool bar button ("保存[&S]" shows as 保存(S) with Alt+S).
    QAction *addToolButton(const QString &text, std::function<void()> run);
    // The row under the tool bar that holds the filter; editors add their own boxes to it.
    QHBoxLayout *filterBar() const { return m_filterBar; }
    // After every successful save.
    virtual void afterSave() {}
    // A new row was appended at `sourceRow`. `lastCode` is the code of the list's last row as
    // shown before it (the filter applied; empty for an empty list), `wasChanged` the changed
    // flag before the append, which marked the window.
    virtual void startNewRow(int sourceRow, const QString &lastCode, bool wasChanged);
    // Puts `panel` on the left of the grid (the goods master's category tree).
    void setSidePanel(QWidget *panel);
    // Writes an open cell editor's text into the table.
    void commitEdit();
    // Posts the row the cursor is on, as leaving it would; false after the database's message.
    bool postCurrentRow();
    // Reads the rest of a list read by pages, before something that needs every row; false
    // after the database's message.
    bool readWholeList();
    // Moves the cursor to that row of the table, when the filter shows it.
    void setCurrentSourceRow(int sourceRow);

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Insert, and Down on the last row, add a row as the navigator's "+" does.
    bool eventFilter(QObject *watched, QEvent *event) override;

    // A write the database refused, told once for every path (save, posting a row, closing,
    // the pinyin walk): a repeated code as "编码存在重复无法保存，请删除重复后重试", any other
    // failure (a full disk, a read-only file, a lost link, a commit whose outcome is unknown) in
    // the database layer's words.
    static void showWriteFailure(const DbError &e);

private:
    // Writes the changes; false after showWriteFailure() when the database refused.
    bool saveQuietly();
    // Direct mode: the row the cursor left is posted; a refusal keeps the cursor on it.
    void currentRowMoved();

    TDM_CS &m_dm;
    MasterTable *m_table;
    Options m_options;
    QToolBar *m_toolBar;
    QHBoxLayout *m_filterBar;
    QHBoxLayout *m_body;
    QLineEdit *m_filter = nullptr;
    GridNavigator *m_navigator;
    DataGrid *m_grid;
    QHash<QString, QAction *> m_actions;
    QPersistentModelIndex m_editing; // the row the cursor is on, in the table
    bool m_moving = false;
    int m_removals = 0; // rows of the table being removed, while the view moves its cursor off them
    bool m_placed = false;
};
