#pragma once

#include "core/choosertargets.h"
#include "rules/documents/documentlines.h"
#include "ui/documents/documentform.h"

#include <QSqlRecord>
#include <QVector>
#include <optional>

class DataGrid;
class GridNavigator;
class QAbstractButton;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
struct GridColumn;

// The window of a goods document: header boxes, the quick goods entry box `TXMXZ`, the line grid
// with its footer sums, and the approval buttons. The document's own window adds its header
// boxes and columns; the shared keys and the approval state live here. The pieces that only
// some documents have (navigator, keys, handler box, price format, saved layout) are taken with
// the use...() calls in the window's constructor, each document as it needs them.
class GoodsDocumentForm : public DocumentForm, public GoodsLineTarget
{
    Q_OBJECT
public:
    GoodsDocumentForm(DocumentRecord *record, const QVector<GridColumn> &columns, QWidget *parent = nullptr);
    ~GoodsDocumentForm() override;

    QLineEdit *quickEntryBox() const { return m_entry; }
    QPushButton *chooseGoodsButton() const { return m_chooseGoods; }
    DataGrid *grid() const { return m_grid; }
    QPushButton *approveButton() const { return m_approve; }
    QPushButton *cancelApprovalButton() const { return m_cancel; }
    // "选择商品：" before the entry box (the stocktake says "快捷选择：").
    QLabel *quickEntryLabel() const { return m_entryLabel; }
    // Where the document's window puts its header boxes, and its footer beside the approval
    // buttons (which stand at its right end).
    QGridLayout *headerLayout() const { return m_header; }
    QLabel *numberLabel() const { return m_numberLabel; }
    QHBoxLayout *footerLayout() const { return m_footer; }
    // The row of the entry box, the goods button and the navigator.
    QHBoxLayout *goodsBarLayout() const { return m_goodsBar; }
    // The pieces a window took; null when it did not.
    GridNavigator *navigator() const { return m_navigator; }
    QComboBox *handlerBox() const { return m_handler; }
    QPushButton *gridLayoutButton() const { return m_layoutButton; }

    // "新增" also refills the handler box and, where the window asks, puts the focus in the
    // entry box when the number is new.
    void newDocument() override;
    // The navigator's insert: an empty line at the end.
    void appendLine();
    // The navigator's delete and the Delete key: the current line goes, without a question, and
    // the keyboard goes back to the entry box.
    void deleteCurrentLine();

    int currentLine() const;
    void setCurrentLine(int row);

    // "审核通过" and "取消审核"; other windows (the payment dialog) approve through them too.
    // True when the approval or cancellation was committed and its after-approval steps ran.
    bool approve();
    bool cancelApproval();
    // Enter in the quick entry box, or "选择商品".
    void runQuickEntry();
    // A goods code that another window hands over (a goods it just added) goes into the entry
    // box and is searched; never read as a quantity, whatever digits it has.
    void enterHandedOverCode(const QString &code);
    // A scanned code: into the entry box, which takes the keyboard, and searched as a code (never
    // a quantity). False, with nothing done, while the window has no document that takes goods.
    bool takeScannedCode(const QString &code);
    // Ctrl+Up / Ctrl+Down.
    void stepNumber(int delta);

    // Chooser target: lines arrive at the current position. The writes of a pick go to the line
    // it began or inserted, by its id, and stop when that line is gone (a fill that refused it).
    void beginCurrentLine() override;
    void insertLineAtCurrent() override;
    void setLineField(const QString &field, const QVariant &value) override;
    void postLine() override;
    void resetQuickEntry() override;

protected:
    void finishEditing() override;
    // What approval locks of the navigator.
    enum class NavigatorLock {
        Whole,          // the whole navigator, with the grid
        InsertAndDelete // only insert and delete; moving through the lines stays
    };
    // The navigator above the grid; Delete in the grid is its "−".
    GridNavigator *useGridNavigator(NavigatorLock lock = NavigatorLock::Whole);
    // F2: clicks the customer or supplier chooser button when it is enabled.
    void usePartnerChooserKey(QAbstractButton *chooser);
    // F3 and Home: the entry box, when it is enabled.
    void useQuickEntryKeys();
    // End: the line grid.
    void useGridKey();
    // After "新增" the entry box takes the focus when the number is new.
    void useEntryFocusAfterNew() { m_focusEntryAfterNew = true; }
    // The handler box `JBR` ("经办人"), for the window to place; its text is the header's JBR.
    QComboBox *useHandlerBox();
    // The price columns show with the run's price format (PriceFormat of the data module).
    void usePriceFormat(const QStringList &fields);
    // The saved grid layout `name` is applied now, and "表栏" edits it.
    void useGridLayout(const QString &name);
    // The goods entry over `text`; with `allowQuantity` false a number is not the current
    // line's quantity.
    void runEntry(const QString &text, bool allowQuantity);
    // Empties the entry box and forgets what was typed into it.
    void emptyEntry();

    void showRecord() override;
    bool handlesEnter(QWidget *w) const override;
    // Widgets that approval locks besides the grid and the entry box.
    void addApprovalLocked(QWidget *w) { m_locked.append(w); }
    // Whether Ctrl+Up / Ctrl+Down step the number on this window.
    virtual bool stepsNumber() const { return true; }
    // Whether a small number typed into the entry box is the current line's quantity.
    virtual bool entryTakesQuantity() const { return true; }
    // The empty entry box: the document's own behaviour.
    virtual void emptyQuickEntry() {}
    // Several goods matched: the document's quick chooser.
    virtual void showQuickChooser(const QString &text, const QVector<QSqlRecord> &matches);
    virtual void showApprovalState(bool approved);
    // The window's steps after a committed approval (true) or cancellation (false), once its
    // message is shown and the window shows the new state: printing, the drawer, a new document.
    virtual void afterApprovalSteps(bool approved) { Q_UNUSED(approved) }
    // Header boxes show the record again.
    virtual void showHeader() {}

private:
    void showHandler();

    DataGrid *m_grid;
    QLineEdit *m_entry;
    QLabel *m_entryLabel;
    QHBoxLayout *m_goodsBar;
    QPushButton *m_chooseGoods;
    QPushButton *m_approve;
    QPushButton *m_cancel;
    QGridLayout *m_header;
    QLabel *m_numberLabel;
    QHBoxLayout *m_footer;
    QList<QWidget *> m_locked;
    DocumentLines::LineId m_editingLine = 0;
    GridNavigator *m_navigator = nullptr;
    NavigatorLock m_navigatorLock = NavigatorLock::Whole;
    QComboBox *m_handler = nullptr;
    QPushButton *m_layoutButton = nullptr;
    QString m_layoutName;
    bool m_focusEntryAfterNew = false;
};
