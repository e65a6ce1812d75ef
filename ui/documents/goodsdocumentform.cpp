/*
 * Builds the goods document window on top of DocumentForm. It has a header grid starting with the
 * number, a quick-entry bar, a lines grid bound to the record's lines, and approve and cancel
 * buttons below. Typed or handed-over text goes to the record's quickEntry(), and the outcome
 * decides whether a chooser opens, a line becomes current or the entry box is emptied.
 * showApprovalState() is where approval and an open record decide which controls take input. The
 * navigator, handler box and layout button are added by the derived window through the use*
 * methods, each created on the first call only.
 */
#include "ui/documents/goodsdocumentform.h"

#include "core/datamodule.h"
#include "core/ui/datagrid.h"
#include "core/ui/gridservices.h"
#include "rules/documents/documentrecord.h"
#include "ui/documents/gridnavigator.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QToolBar>
#include <QVBoxLayout>

GoodsDocumentForm::GoodsDocumentForm(DocumentRecord *record, const QVector<GridColumn> &columns, QWidget *parent)
    : DocumentForm(record, parent)
    , m_grid(new DataGrid(this))
    , m_entry(new QLineEdit(this))
    , m_entryLabel(new QLabel(QStringLiteral("选择商品："), this))
    , m_goodsBar(new QHBoxLayout)
    , m_chooseGoods(new QPushButton(QStringLiteral("选择商品"), this))
    , m_approve(new QPushButton(QStringLiteral("审核通过"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消审核"), this))
    , m_header(new QGridLayout)
    , m_footer(new QHBoxLayout)
{
    numberBox()->setObjectName(QStringLiteral("Edit_id"));
    m_entry->setObjectName(QStringLiteral("TXMXZ"));
    m_entry->setToolTip(QStringLiteral("可直接输入编码、条码、简拼进行选择！也可直接输入数量！"));
    for (QPushButton *b : {m_chooseGoods, m_approve, m_cancel})
        b->setAutoDefault(false);
    // Columns take their kinds from the document's own line table.
    QVector<GridColumn> typed = columns;
    // Columns given as Auto take the kind stored for their field in the document's line table;
    // other columns keep the kind they were given.
    for (GridColumn &c : typed) {
        if (c.kind == ColumnKind::Auto)
            c.kind = DataGridModel::fieldKind(record->kind().lineTable, c.field);
    }
    // The grid works on the record's own lines model, so an edit in a cell is an edit of the
    // document.
    m_grid->setModel(&record->lines(), typed);
    m_grid->setFrozenColumns(0);
    // The lines are typed cell after cell: Tab steps through them and leaves after the last.
    m_grid->setTabStepsCells(true);

    m_goodsBar->addWidget(m_entryLabel);
    m_goodsBar->addWidget(m_entry, 1);
    m_goodsBar->addWidget(m_chooseGoods);
    m_footer->addStretch();
    m_footer->addWidget(m_approve);
    m_footer->addWidget(m_cancel);

    m_numberLabel = new QLabel(QStringLiteral("单号："), this);
    // The number and its label take row 0, columns 0 and 1, of the header grid.
    m_header->addWidget(m_numberLabel, 0, 0);
    m_header->addWidget(numberBox(), 0, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->addWidget(toolBar());
    layout->addLayout(m_header);
    layout->addLayout(m_goodsBar);
    layout->addWidget(m_grid, 1);
    layout->addLayout(m_footer);

    // Both boxes are watched so Enter reaches eventFilter(). The entry box claims Enter through
    // handlesEnter(), so its returnPressed signal runs the entry.
    watchKeys(numberBox());
    watchKeys(m_entry);

    // Ctrl+Up / Ctrl+Down step the number wherever the focus is in the window.
    for (const auto &[key, delta] : {std::pair{Qt::Key_Up, 1}, std::pair{Qt::Key_Down, -1}})
        addFormKey({QKeySequence(Qt::CTRL | key)}, [this, d = delta] { stepNumber(d); },
                   [this] { return stepsNumber(); });

    // Enter in the entry box and the "选择商品" button both run the same entry.
    connect(m_entry, &QLineEdit::returnPressed, this, &GoodsDocumentForm::runQuickEntry);
    connect(m_chooseGoods, &QPushButton::clicked, this, &GoodsDocumentForm::runQuickEntry);
    connect(m_approve, &QPushButton::clicked, this, &GoodsDocumentForm::approve);
    connect(m_cancel, &QPushButton::clicked, this, &GoodsDocumentForm::cancelApproval);
    // Approval changes reported by the record redraw the buttons; changes to the totals redraw the
    // header.
    connect(record, &DocumentRecord::approvalStateChanged, this, &GoodsDocumentForm::showApprovalState);
    connect(record, &DocumentRecord::totalsChanged, this, [this] { showHeader(); });
    // A line that goes, or a code typed into a cell and refused, while the keyboard is in the
    // grid: the next scan goes to the entry box, not into the cells of a line.
    const auto entryTakesTheKeys = [this] {
        // Nothing happens unless the keyboard focus is inside the grid.
        QWidget *focused = window()->focusWidget();
        if (!focused || !m_grid->isAncestorOf(focused))
            return;
        // Once the cell editor that committed the refused code has closed.
        QMetaObject::invokeMethod(this, [this] {
            // The test runs when the queued call runs, not when it is queued.
            if (m_entry->isEnabled())
                m_entry->setFocus(Qt::OtherFocusReason);
        }, Qt::QueuedConnection);
    };
    connect(&record->lines(), &QAbstractItemModel::rowsRemoved, this, entryTakesTheKeys);
    connect(record, &DocumentRecord::goodsRefused, this, entryTakesTheKeys);
    // The window starts as not approved, and with no document open this still locks the entry box
    // and the grid.
    showApprovalState(false);
}

int GoodsDocumentForm::currentLine() const
{
    const int row = m_grid->currentSourceRow();
    // A grid row outside the lines falls back to the first line, or to -1 when there are no lines.
    // For example, with 3 lines and grid row 5, the result is 0.
    return row >= 0 && row < record().lines().count() ? row : (record().lines().isEmpty() ? -1 : 0);
}

void GoodsDocumentForm::setCurrentLine(int row)
{
    m_grid->setCurrentRow(row);
}

void GoodsDocumentForm::showRecord()
{
    showHandler();
    showHeader();
    showApprovalState(record().isApproved());
}

void GoodsDocumentForm::showApprovalState(bool approved)
{
    const bool open = record().isOpen();
    // Without a document the lines and the header's buttons wait for "新增" or a number.
    const bool locked = approved || !open;
    // Approve is enabled only on an open, unapproved document, and cancel only on an approved one.
    m_approve->setEnabled(open && !approved);
    m_cancel->setEnabled(open && approved);
    m_entry->setEnabled(!locked);
    m_chooseGoods->setEnabled(!locked);
    m_grid->setReadOnly(locked);
    // Widgets in m_locked follow the same lock as the entry box and the grid.
    for (QWidget *w : std::as_const(m_locked))
        w->setEnabled(!locked);
    if (m_navigator) {
        // With NavigatorLock::Whole, approval disables the navigator too. With any other lock it
        // stays enabled after approval but is no longer editable.
        const bool whole = m_navigatorLock == NavigatorLock::Whole;
        m_navigator->setEnabled(open && !(whole && approved));
        m_navigator->setEditable(!approved);
    }
}

bool GoodsDocumentForm::approve()
{
    // The wait cursor covers only setApproved(). showRecord() runs either way, so the window
    // matches whatever state the record ended in.
    setCursor(Qt::WaitCursor);
    const bool done = record().setApproved(true);
    unsetCursor();
    showRecord();
    if (done)
        afterApprovalSteps(true);
    else
        focusRefusedBox();
    return done;
}

bool GoodsDocumentForm::cancelApproval()
{
    // A refused cancel redraws the window and returns false without moving the focus.
    const bool done = record().setApproved(false);
    showRecord();
    if (done)
        afterApprovalSteps(false);
    return done;
}

void GoodsDocumentForm::runQuickEntry()
{
    // Nothing happens without an open document. An empty box goes to emptyQuickEntry() instead of
    // a lookup.
    if (!record().isOpen())
        return;
    const QString text = m_entry->text();
    if (text.isEmpty()) {
        emptyQuickEntry();
        return;
    }
    // entryTakesQuantity() decides whether the text may be taken as a quantity, which gives the
    // QuantitySet outcome.
    runEntry(text, entryTakesQuantity());
}

void GoodsDocumentForm::enterHandedOverCode(const QString &code)
{
    // The code shows in the entry box even when no document is open. It is run as goods only,
    // never as a quantity.
    m_entry->setText(code);
    if (record().isOpen())
        runEntry(code, false);
}

bool GoodsDocumentForm::takeScannedCode(const QString &code)
{
    // false tells the caller the code was not taken: no document is open, it is approved, or the
    // entry box is disabled.
    if (!record().isOpen() || record().isApproved() || !m_entry->isEnabled())
        return false;
    m_entry->setFocus(Qt::OtherFocusReason);
    enterHandedOverCode(code);
    return true;
}

void GoodsDocumentForm::runEntry(const QString &text, bool allowQuantity)
{
    // currentLine() is -1 only when the document has no lines.
    const auto result = record().quickEntry(text, currentLine(), allowQuantity);
    switch (result.outcome) {
    case DocumentRecord::EntryOutcome::Chooser:
        // Several matches: the window shows its chooser with them and the typed text.
        showQuickChooser(text, result.matches);
        break;
    case DocumentRecord::EntryOutcome::QuantitySet:
    case DocumentRecord::EntryOutcome::LineAdded:
        // In both outcomes the row concerned becomes current, and the box is emptied and focused
        // for the next scan.
        setCurrentLine(result.row);
        emptyEntry();
        m_entry->setFocus();
        break;
    case DocumentRecord::EntryOutcome::NotFound:
        // A text that matches nothing is dropped, and no line changes.
        emptyEntry();
        break;
    case DocumentRecord::EntryOutcome::Ignored:
        // An ignored text stays in the box.
        break;
    }
}

void GoodsDocumentForm::showQuickChooser(const QString &, const QVector<QSqlRecord> &)
{
}

void GoodsDocumentForm::stepNumber(int delta)
{
    QString next;
    // The number format follows the data module's ShortBillNoMode setting.
    const bool shortMode = record().dm().ShortBillNoMode == QLatin1String("T");
    // An empty box, or a number that stepNumber() cannot step, is left unchanged. The new number
    // is set without blocking, so the number box's handler loads it, with the unsaved question
    // first.
    if (numberBox()->text().isEmpty() || !DocumentRecord::stepNumber(numberBox()->text(), delta, shortMode, &next))
        return;
    numberBox()->setText(next);
}

void GoodsDocumentForm::beginCurrentLine()
{
    // With no lines, one is inserted first. Otherwise the current line is remembered by its id,
    // and setLineField() finds its row again through rowOf().
    if (record().lines().isEmpty())
        insertLineAtCurrent();
    else
        m_editingLine = record().lines().lineId(currentLine());
}

void GoodsDocumentForm::insertLineAtCurrent()
{
    DocumentLines &lines = record().lines();
    // The line is inserted at the current row, or at 0 when there are no lines and currentLine()
    // is -1.
    const int at = lines.insertLine(qMax(0, currentLine()));
    m_editingLine = lines.lineId(at);
    if (at < 0)
        return; // approved: no new lines
    // The new line carries the document's number in its ID field.
    lines.setValueQuietly(at, QStringLiteral("ID"), record().number());
    setCurrentLine(at);
}

void GoodsDocumentForm::setLineField(const QString &field, const QVariant &value)
{
    // A line that is no longer found, so that rowOf() gives a negative row, is not written.
    const int row = record().lines().rowOf(m_editingLine);
    if (row >= 0)
        record().lines().setValue(row, field, value);
}

void GoodsDocumentForm::postLine()
{
    // A zero id marks that no line is being edited; the header is redrawn for the finished line.
    m_editingLine = 0;
    showHeader();
}

void GoodsDocumentForm::resetQuickEntry()
{
    emptyEntry();
    m_entry->setFocus();
}

void GoodsDocumentForm::emptyEntry()
{
    // setText, not clear(): clear() keeps every scan typed so far for undo, and a till that
    // scans all day would grow by each of them.
    m_entry->setText(QString());
}

bool GoodsDocumentForm::handlesEnter(QWidget *w) const
{
    // The entry box runs the goods entry; grid cells move to the next column themselves.
    return w == m_entry || m_grid->isAncestorOf(w);
}

void GoodsDocumentForm::showHandler()
{
    // Nothing is shown unless useHandlerBox() has made the box.
    if (!m_handler)
        return;
    // Signals are blocked so that refilling and selecting do not write JBR back into the header.
    const QSignalBlocker block(m_handler);
    QStringList shown;
    for (int i = 0; i < m_handler->count(); ++i)
        shown << m_handler->itemText(i);
    // The list is rebuilt only when it differs from the record's handlers.
    if (shown != record().handlers()) {
        m_handler->clear();
        m_handler->addItems(record().handlers());
    }
    // On the editable box, setCurrentText() shows the stored name even when that name is not in
    // the list.
    m_handler->setCurrentText(record().header(QStringLiteral("JBR")).toString());
}

void GoodsDocumentForm::newDocument()
{
    // The base asks and loads. The entry box takes the focus only for an open document with a
    // newly drawn number, in windows that set m_focusEntryAfterNew.
    DocumentForm::newDocument();
    if (m_focusEntryAfterNew && record().isOpen() && record().isNewNumber() && m_entry->isEnabled())
        m_entry->setFocus();
}

void GoodsDocumentForm::appendLine()
{
    if (!record().isOpen() || record().isApproved())
        return;
    DocumentLines &lines = record().lines();
    // The line is appended after the last one whatever line is current, unlike
    // insertLineAtCurrent().
    const int at = lines.insertLine(lines.count());
    lines.setValueQuietly(at, QStringLiteral("ID"), record().number());
    setCurrentLine(at);
}

void GoodsDocumentForm::deleteCurrentLine()
{
    // The grid's row is used as it is, not currentLine(), so with no selected row nothing is
    // deleted.
    const int row = m_grid->currentSourceRow();
    if (!record().isOpen() || record().isApproved() || row < 0)
        return;
    // Removing a line recomputes the header totals.
    record().lines().removeLine(row);
    // The next line moves up into the removed row. Deleting the last row makes the new last row
    // current: with 4 lines, deleting row 3 makes row 2 current.
    if (!record().lines().isEmpty())
        setCurrentLine(std::min(row, record().lines().count() - 1));
    // The next scan goes to the entry box, never into a cell of the line below.
    if (m_entry->isEnabled())
        m_entry->setFocus(Qt::OtherFocusReason);
}

GridNavigator *GoodsDocumentForm::useGridNavigator(NavigatorLock lock)
{
    // The navigator is created once; later calls only change the lock and redraw.
    if (!m_navigator) {
        m_navigator = new GridNavigator(m_grid, this);
        // It goes just after the "选择商品" button in the goods bar.
        m_goodsBar->insertWidget(m_goodsBar->indexOf(m_chooseGoods) + 1, m_navigator);
        connect(m_navigator, &GridNavigator::insertClicked, this, &GoodsDocumentForm::appendLine);
        connect(m_navigator, &GridNavigator::deleteClicked, this, &GoodsDocumentForm::deleteCurrentLine);
        // The navigator's "−" by keyboard: Delete in the grid itself (inside a cell editor it
        // stays the editor's). It does what the "−" does, when the "−" may.
        auto *key = new QAction(this);
        key->setShortcut(QKeySequence(Qt::Key_Delete));
        key->setShortcutContext(Qt::WidgetShortcut);
        // The key is added to both the scrolling view and the frozen view, so Delete works in
        // either part of the grid.
        m_grid->view()->addAction(key);
        m_grid->frozenView()->addAction(key);
        connect(key, &QAction::triggered, this, [this] {
            const QToolButton *minus = m_navigator->button(GridNavigator::Delete);
            // Delete does only what the "−" button could do now: both the button and the navigator
            // must be enabled.
            if (minus->isEnabled() && m_navigator->isEnabled())
                deleteCurrentLine();
        });
    }
    m_navigatorLock = lock;
    // The new lock applies at once to the current approval state.
    showApprovalState(record().isApproved());
    return m_navigator;
}

void GoodsDocumentForm::usePartnerChooserKey(QAbstractButton *chooser)
{
    // F2 clicks the chooser only while it is enabled; otherwise the key is left to the focused
    // box.
    addFormKey({QKeySequence(Qt::Key_F2)}, [chooser] { chooser->click(); },
               [chooser] { return chooser->isEnabled(); });
}

void GoodsDocumentForm::useQuickEntryKeys()
{
    // F3 and Home move to the entry box. While the box is disabled, Home stays with the focused
    // box.
    addFormKey({QKeySequence(Qt::Key_F3), QKeySequence(Qt::Key_Home)}, [this] { m_entry->setFocus(); },
               [this] { return m_entry->isEnabled(); });
}

void GoodsDocumentForm::useGridKey()
{
    // End moves into the grid, making the first line current when no row is current.
    addFormKey({QKeySequence(Qt::Key_End)}, [this] {
        if (m_grid->currentRow() < 0)
            setCurrentLine(0);
        m_grid->view()->setFocus();
    });
}

QComboBox *GoodsDocumentForm::useHandlerBox()
{
    if (!m_handler) {
        m_handler = new QComboBox(this);
        m_handler->setObjectName(QStringLiteral("JBR"));
        // Editable: a stored document may name someone who is no longer in the list.
        m_handler->setEditable(true);
        m_handler->setMinimumContentsLength(10);
        m_handler->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // The box is watched so Enter in it moves on to the next control.
        watchKeys(m_handler);
        // Every change, typed or chosen, writes JBR into the header; showHandler() blocks this
        // while it fills the box.
        connect(m_handler, &QComboBox::currentTextChanged, this,
                [this](const QString &text) { record().setHeader(QStringLiteral("JBR"), text); });
        showHandler();
    }
    return m_handler;
}

void GoodsDocumentForm::usePriceFormat(const QStringList &fields)
{
    // Each listed field shows with the data module's price format.
    for (const QString &field : fields)
        m_grid->setDisplayFormat(field, record().dm().PriceFormat);
}

void GoodsDocumentForm::useGridLayout(const QString &name)
{
    // The name is kept for the "表栏" button, which opens the settings of the same layout.
    m_layoutName = name;
    // The saved layout is applied on every call, but the button is added only on the first.
    ApplyGridColumnLayout(record().dm().db(), m_grid, name);
    if (m_layoutButton)
        return;
    m_layoutButton = new QPushButton(QStringLiteral("表栏"), this);
    m_layoutButton->setAutoDefault(false);
    m_goodsBar->addWidget(m_layoutButton);
    connect(m_layoutButton, &QPushButton::clicked, this,
            [this] { ShowGridColumnSettings(record().dm().db(), m_grid, m_layoutName); });
}

void GoodsDocumentForm::finishEditing()
{
    // Commits the open cell editor before a tool button or form key acts.
    m_grid->commitEdit();
}

GoodsDocumentForm::~GoodsDocumentForm()
{
    // A cell still being typed when the window goes is dropped: closing the window commits it,
    // and its line rules would reach a window already half destroyed.
    record().lines().setReadOnly(true);
    // The record is still alive here, because the base window owns it and deletes it later. Its
    // signals, and those of its lines, are cut from this window so none of them reaches it during
    // the rest of its destruction.
    disconnect(&record(), nullptr, this, nullptr);
    disconnect(&record().lines(), nullptr, this, nullptr);
}
