#pragma once

#include "core/choosertargets.h"
#include "rules/documents/documentlines.h"
#include "ui/documents/documentform.h"

#include <QSqlRecord>
#include <QVector>
#include <optional>

class DataGrid;
class QGridLayout;
class QPushButton;
struct GridColumn;

// The window of a goods document: header boxes, the quick goods entry box `TXMXZ`, the line grid
// with its footer sums, and the approval buttons. The document's own window adds its header
// boxes and columns; the shared keys and the approval state live here.
class GoodsDocumentForm : public DocumentForm, public GoodsLineTarget
{
    Q_OBJECT
public:
    GoodsDocumentForm(DocumentRecord *record, const QVector<GridColumn> &columns, QWidget *parent = nullptr);

    QLineEdit *quickEntryBox() const { return m_entry; }
    QPushButton *chooseGoodsButton() const { return m_chooseGoods; }
    DataGrid *grid() const { return m_grid; }
    QPushButton *approveButton() const { return m_approve; }
    QPushButton *cancelApprovalButton() const { return m_cancel; }
    // Where the document's window puts its header boxes.
    QGridLayout *headerLayout() const { return m_header; }

    int currentLine() const;
    void setCurrentLine(int row);

    // "审核通过" and "取消审核".
    void approve();
    void cancelApproval();
    // Enter in the quick entry box, or "选择商品".
    void runQuickEntry();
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
    void showRecord() override;
    bool handlesEnter(QWidget *w) const override;
    // Widgets that approval locks besides the grid and the entry box.
    void addApprovalLocked(QWidget *w) { m_locked.append(w); }
    // Whether Ctrl+Up / Ctrl+Down step the number on this window.
    virtual bool stepsNumber() const { return true; }
    // The empty entry box: the document's own behaviour.
    virtual void emptyQuickEntry() {}
    // Several goods matched: the document's quick chooser.
    virtual void showQuickChooser(const QString &text, const QVector<QSqlRecord> &matches);
    virtual void showApprovalState(bool approved);
    // Header boxes show the record again.
    virtual void showHeader() {}

private:
    DataGrid *m_grid;
    QLineEdit *m_entry;
    QPushButton *m_chooseGoods;
    QPushButton *m_approve;
    QPushButton *m_cancel;
    QGridLayout *m_header;
    QList<QWidget *> m_locked;
    DocumentLines::LineId m_editingLine = 0;
};
