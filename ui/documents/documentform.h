#pragma once

#include <QHash>
#include <QKeySequence>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>

class DocumentRecord;
class QAction;
class QComboBox;
class QKeyEvent;
class QLineEdit;
class QPlainTextEdit;
class QToolBar;

// What every document window shares: the tool bar, the number box whose text loads a document,
// Enter moving to the next control, and the question when closing with unsaved changes.
class DocumentForm : public QWidget
{
    Q_OBJECT
public:
    DocumentForm(DocumentRecord *record, QWidget *parent = nullptr);
    ~DocumentForm() override;

    DocumentRecord &record() const { return *m_record; }
    QLineEdit *numberBox() const { return m_number; }
    QToolBar *toolBar() const { return m_toolBar; }
    QAction *action(const QString &text) const { return m_actions.value(text); }

    // The tool bar buttons.
    virtual void newDocument();
    virtual void saveDocument();
    virtual void deleteDocument();
    virtual void designDocument();
    virtual void printDocument();
    // "退出": closes the window, and its frame in the main window.
    bool closeWindow();

protected:
    // Where the window sits in the main window's client area: top left, this size (the frame
    // included), and without a maximise button when `maximizable` is false.
    void setMdiPlacement(const QSize &size, bool maximizable) { m_mdiSize = size; m_maximizable = maximizable; }
    // At the top left, as large as the main window's work area less 6 and 4, taken when first shown.
    void fillMdiArea() { m_fillsArea = true; }
    void showEvent(QShowEvent *event) override;
    // Adds a tool bar button ("保存[&S]" shows as 保存(S) with Alt+S).
    QAction *addToolButton(const QString &text, void (DocumentForm::*slot)());
    // The usual tool bar: "新增", "保存", "删除", "设计", "打印" and "退出".
    void addStandardToolButtons();
    // "退出(E)": closeWindow().
    QAction *addExitButton();
    // A remark box of at most `maxLength` characters: a longer text is cut as it comes in, and
    // what the box holds goes to `store`.
    void bindRemarkBox(QPlainTextEdit *box, int maxLength, std::function<void(const QString &)> store);
    // A key of the window: pressed anywhere inside it, it runs `run` when `available` (if given)
    // allows. The watched boxes leave such keys to the window, Home and End too.
    QAction *addFormKey(const QList<QKeySequence> &keys, std::function<void()> run,
                        std::function<bool()> available = {});
    // F1: "新增".
    void useNewKey();
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Shows the record's values in the boxes.
    virtual void showRecord() = 0;
    // Prints the shown document with its print code: preview or printer, then "打印成功".
    void printRecord(bool previewAlways);
    // Whether a print stops when the save before it fails.
    virtual bool printStopsOnFailedSave() const { return false; }
    // After a refused save or approval: the box the refusal concerns takes the focus with its
    // text selected (the window knows which of its boxes an incomplete document lacks).
    virtual void focusRefusedBox() {}
    // Whether Enter inside `w` is the widget's own (grids, the quick entry box).
    virtual bool handlesEnter(QWidget *w) const;
    // Whether Ctrl+Numpad0 opens the stock detail table from this window.
    virtual bool opensStockDetail() const { return false; }
    // Tool buttons and form keys take no focus, so a cell still being typed is committed first.
    virtual void finishEditing() {}
    void watchKeys(QWidget *w);
    // "当前还没有保存，是否关闭当前窗口？": true when the user answers Yes; Enter answers No.
    static bool askCloseUnsaved();
    // Before "新增" replaces a document holding lines typed and not saved: "当前还没有保存，是否新增单据？",
    // true when there is nothing to lose or the user answers Yes; Enter answers No.
    bool mayStartNewOverUnsaved() const;

private:
    struct FormKey
    {
        QAction *action;
        std::function<bool()> available;
    };
    bool isFormKey(const QKeyEvent *key) const;
    // While no document is open, the boxes other than the number box take no input (a typed
    // supplier or date would do nothing and be cleared by "新增"); they are freed when one opens.
    void holdInputWhileEmpty();
    QComboBox *heldCombo(QObject *watched) const;
    // Tab follows the screen: the boxes row by row, each row left to right, then the lines,
    // then the buttons below them, whatever order the window made them in.
    void orderTabsByScreen();

    DocumentRecord *m_record;
    QToolBar *m_toolBar;
    QLineEdit *m_number;
    QHash<QString, QAction *> m_actions;
    QList<FormKey> m_formKeys;
    QSize m_mdiSize;
    bool m_maximizable = true;
    bool m_fillsArea = false;
    bool m_placed = false;
    bool m_heldOnce = false;
    bool m_tabsOrdered = false;
    QList<QPointer<QWidget>> m_held;
};
