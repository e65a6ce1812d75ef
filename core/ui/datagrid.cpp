/*
 * Shows a data table as two side-by-side GridView panes, a frozen left pane and a main pane, over
 * one DataGridModel, with a footer row under each pane and one shared horizontal scroll bar. Both
 * panes share the main pane's selection model, so there is one current cell, and their vertical
 * scroll bars are linked. DataGrid keeps per-column settings in the model's grid columns, and
 * relayout() turns them into header order, widths and hidden sections for each pane; it must run
 * after any change to widths, visibility or the frozen count. GridDelegate picks each cell's
 * editor and converts typed numbers and dates, GridHeader draws two-level captions, and GridView
 * announces cells to screen readers and avoids a full relayout when rows are only added.
 */
#include "core/ui/datagrid.h"

#include "core/database.h"
#include "core/decimal.h"
#include "core/messages.h"
#include "core/textutil.h"
#include "core/ui/gridaccessible.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QMouseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QToolButton>

// ---------------------------------------------------------------- header

GridHeader::GridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setDefaultAlignment(Qt::AlignCenter);
    setHighlightSections(false);
    setSectionsClickable(false);
}

// A caption "Top|Sub" is drawn as two halves. Every section of a run of shown neighbours with the
// same top title paints that title across the whole run, clipped to its own rect, so the pieces
// join into one title. Example: "Amount|In" and "Amount|Out" side by side each draw "Amount" over
// both sections.
void GridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const QString caption = model() ? model()->headerData(logicalIndex, Qt::Horizontal, DataGridModel::CaptionRole).toString()
                                    : QString();
    if (!caption.contains(QLatin1Char('|'))) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    const QString top = caption.section(QLatin1Char('|'), 0, 0);
    // Everything after the first bar is the sub caption, so "A|B|C" gives "B|C".
    const QString sub = caption.section(QLatin1Char('|'), 1);
    auto topOf = [this](int logical) {
        return model()->headerData(logical, Qt::Horizontal, DataGridModel::CaptionRole).toString().section(QLatin1Char('|'), 0, 0);
    };
    // A neighbour joins only if it has a bar too. A plain caption equal to the top title stays
    // separate.
    auto shares = [&](int logical) {
        return model()->headerData(logical, Qt::Horizontal, DataGridModel::CaptionRole).toString().contains(QLatin1Char('|'))
               && topOf(logical) == top;
    };
    // The run of shown neighbours with the same top title.
    const int v = visualIndex(logicalIndex);
    int firstLogical = logicalIndex;
    int lastLogical = logicalIndex;
    // The walk follows visual order, skips hidden sections and stops at the first shown section
    // that does not share the title; the next loop does the same to the right.
    for (int i = v - 1; i >= 0; --i) {
        const int l = this->logicalIndex(i);
        if (isSectionHidden(l))
            continue;
        if (!shares(l))
            break;
        firstLogical = l;
    }
    for (int i = v + 1; i < count(); ++i) {
        const int l = this->logicalIndex(i);
        if (isSectionHidden(l))
            continue;
        if (!shares(l))
            break;
        lastLogical = l;
    }
    // The run's edges may lie outside this section's rect. The clip set below keeps the drawing
    // inside it.
    const int left = sectionViewportPosition(firstLogical);
    const int right = sectionViewportPosition(lastLogical) + sectionSize(lastLogical);
    const int half = rect.height() / 2;

    QStyleOptionHeader opt;
    opt.initFrom(this);
    opt.orientation = Qt::Horizontal;
    opt.section = logicalIndex;
    opt.position = QStyleOptionHeader::Middle;
    opt.textAlignment = Qt::AlignCenter;

    // The clip is undone before the sub caption, which fills only this section's lower half.
    painter->save();
    painter->setClipRect(rect);
    opt.rect = QRect(left, rect.top(), right - left, half);
    opt.text = top;
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
    painter->restore();

    opt.rect = QRect(rect.left(), rect.top() + half, rect.width(), rect.height() - half);
    opt.text = sub;
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
}

// ---------------------------------------------------------------- view

GridView::GridView(QWidget *parent) : QTableView(parent)
{
    setHorizontalHeader(new GridHeader(this));
    verticalHeader()->hide();
    // Every row is one fixed height, font height plus 8, which rowsInserted relies on when it
    // measures the new rows.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    GridAccessible::install();
}

void GridView::focusInEvent(QFocusEvent *event)
{
    // The notice is sent only if the view really holds focus after the base handling.
    QTableView::focusInEvent(event);
    if (hasFocus())
        tellReader(QAccessible::Focus, currentIndex());
}

// QTableView counts every model column, the hidden fields too, so its own notices point at the
// wrong cells of our table.
void GridView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Focus is announced only while this pane has it, because the other pane shares the selection
    // model. The call skips QTableView's version and goes straight to QAbstractItemView's, so
    // QTableView's own notices are not sent.
    if (hasFocus())
        tellReader(QAccessible::Focus, current);
    QAbstractItemView::currentChanged(current, previous);
}

void GridView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    // With single-cell selection only the first index of each list matters. An empty list gives an
    // invalid index, which tellReader drops.
    tellReader(QAccessible::SelectionAdd, selected.indexes().value(0));
    tellReader(QAccessible::SelectionRemove, deselected.indexes().value(0));
    QAbstractItemView::selectionChanged(selected, deselected);
}

void GridView::tellReader(QAccessible::Event type, const QModelIndex &index)
{
    if (!QAccessible::isActive() || !index.isValid())
        return;
    // A negative child index means GridAccessible reports no child for this cell, so nothing is
    // sent.
    const int child = GridAccessible::childIndex(this, index);
    if (child < 0)
        return;
    QAccessibleEvent event(this, type);
    event.setChild(child);
    QAccessible::updateAccessibility(&event);
}

void GridView::setModel(QAbstractItemModel *model)
{
    // All connections from the old model to this view are dropped before the switch, including the
    // ones made below.
    if (QAbstractItemModel *old = QTableView::model())
        disconnect(old, nullptr, this, nullptr);
    QTableView::setModel(model);
    if (model) {
        // Whatever moves or removes rows or columns needs the whole pane painted again.
        connect(model, &QAbstractItemModel::modelReset, this, &GridView::needWholeLayout);
        connect(model, &QAbstractItemModel::layoutChanged, this, &GridView::needWholeLayout);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &GridView::needWholeLayout);
        connect(model, &QAbstractItemModel::rowsMoved, this, &GridView::needWholeLayout);
        connect(model, &QAbstractItemModel::columnsInserted, this, &GridView::needWholeLayout);
        connect(model, &QAbstractItemModel::columnsRemoved, this, &GridView::needWholeLayout);
        connect(model, &QAbstractItemModel::columnsMoved, this, &GridView::needWholeLayout);
    }
    // Any model switch forces a full layout.
    needWholeLayout();
}

void GridView::setRootIndex(const QModelIndex &index)
{
    QTableView::setRootIndex(index);
    needWholeLayout();
}

bool GridView::event(QEvent *event)
{
    switch (event->type()) {
    // Font, style and direction changes alter row and column geometry, so the next layout must be
    // a full one.
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::ApplicationLayoutDirectionChange:
        needWholeLayout();
        break;
    default:
        break;
    }
    return QTableView::event(event);
}

// Qt lays the items out again after any change in the row count and then repaints the whole
// pane. The counter adds each scanned line at the top, so that was a repaint of every line,
// most of the time from a scan to its line on screen. New rows move the rows below them down:
// the pixels are moved the same way and only the new rows are painted. This runs as the rows
// arrive, while what is still to be painted is where the rows were, so it moves along.
void GridView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QTableView::rowsInserted(parent, start, end);
    // The pixel shift works only for visible top-level rows with no full layout already pending;
    // anything else falls back to the full layout.
    if (m_wholeLayout || parent != rootIndex() || !isVisible()) {
        needWholeLayout();
        return;
    }
    // Example: rows 3 to 4 with 24-pixel rows and row 3 at y 72 give top 72 and height 48. The
    // pane from y 72 down shifts 48 pixels, and only the strip from 72 to 120 is painted again.
    const int top = rowViewportPosition(start);
    const int height = rowViewportPosition(end) + rowHeight(end) - top;
    const QRect pane = viewport()->rect();
    // Rows inserted above the visible area have a negative top, so the shifted region starts at
    // the top of the pane.
    const QRect moved(0, std::max(0, top), pane.width(), pane.height() - std::max(0, top));
    // The flag is set even when nothing can be shifted, so the next doItemsLayout still takes the
    // short path.
    m_rowsAddedOnly = true;
    if (height <= 0 || moved.isEmpty())
        return;
    // When the new rows are at least as tall as the region, no old pixels stay on screen, so the
    // region is just repainted.
    if (height < moved.height())
        viewport()->scroll(0, height, moved);
    else
        viewport()->update(moved);
}

void GridView::doItemsLayout()
{
    // Both flags are cleared on every layout, so each one covers only the changes since the
    // previous layout.
    const bool rowsAddedOnly = m_rowsAddedOnly && !m_wholeLayout;
    m_rowsAddedOnly = false;
    m_wholeLayout = false;
    if (!rowsAddedOnly) {
        QTableView::doItemsLayout();
    } else {
        // Only rows added since the last layout, already painted where they belong; the scroll
        // bar's range follows here.
        updateGeometries();
    }
}

void GridView::keyPressEvent(QKeyEvent *event)
{
    // Enter outside an editor goes to the grid through enterPressed. While an editor is open it
    // goes to the editor.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState) {
        event->accept();
        emit enterPressed();
        return;
    }
    QTableView::keyPressEvent(event);
}

bool GridView::focusNextPrevChild(bool next)
{
    auto *grid = qobject_cast<DataGrid *>(parentWidget());
    // Tab first moves between cells when the grid asks for that. tabStep returns false at either
    // end of the table, and focus then leaves the grid.
    if (grid && grid->tabStepsCells() && grid->tabStep(next))
        return true;
    // Leaves the grid: the window's own order, past the grid's other pane. The item view's own
    // Tab would walk the cells and wrap for ever.
    QWidget *from = this;
    // Each hop uses the scroll area's focus step, not the item view's cell walk. If focus lands in
    // the grid's other pane, it hops again from there. Focus that lands on something inside the
    // grid that is not a pane makes the cast fail, and false is returned.
    for (int guard = 0; guard < 3; ++guard) {
        auto *pane = qobject_cast<GridView *>(from);
        if (!pane || !pane->QAbstractScrollArea::focusNextPrevChild(next))
            return false;
        QWidget *now = QApplication::focusWidget();
        if (!now || !grid || !grid->isAncestorOf(now) || now == from)
            return true;
        from = now;
    }
    return true;
}

void GridView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Tab in a cell editor goes where Tab on the cell goes: never round to the first cell.
    if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem) {
        // The Tab hint becomes NoHint so QTableView does not open the next editor itself. The Tab
        // then follows the same path as Tab on a cell.
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        focusNextPrevChild(hint == QAbstractItemDelegate::EditNextItem);
        return;
    }
    QTableView::closeEditor(editor, hint);
    // QStyledItemDelegate closes an editor with this hint on Return, so Enter in an editor also
    // moves on, as Enter on a cell does.
    if (hint == QAbstractItemDelegate::SubmitModelCache)
        emit enterPressed();
}

// ---------------------------------------------------------------- editors

namespace {

// The text box of a cell editor: the editor itself, or the one beside an ellipsis button.
QLineEdit *editorText(QWidget *editor)
{
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        return edit;
    // For the ellipsis box, the text is its child named in createEditor. A plain line edit is
    // returned as it is.
    return editor->findChild<QLineEdit *>(QStringLiteral("ellipsisEdit"));
}

// One delegate per pane. A section with no grid column (gridColumnOfSection below zero) gets a
// plain line edit and default painting.
class GridDelegate : public QStyledItemDelegate
{
public:
    using EllipsisHandler = std::function<void(const QModelIndex &)>;
    GridDelegate(DataGridModel *model, QObject *parent, EllipsisHandler onEllipsis)
        : QStyledItemDelegate(parent), m_model(model), m_onEllipsis(std::move(onEllipsis))
    {
    }

    // There are three editors: an editable combo for pick lists (its items are suggestions and any
    // text is accepted), a frameless line edit, or that line edit with a "..." button in one box.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const int gi = m_model->gridColumnOfSection(index.column());
        if (gi >= 0 && m_model->column(gi).editor == ColumnEditor::PickList) {
            auto *combo = new QComboBox(parent);
            combo->setEditable(true);
            combo->addItems(m_model->column(gi).pickList);
            return combo;
        }
        auto *edit = new QLineEdit(parent);
        edit->setFrame(false);
        if (gi < 0 || m_model->column(gi).editor != ColumnEditor::Ellipsis)
            return edit;
        auto *box = new QWidget(parent);
        auto *layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        edit->setParent(box);
        edit->setObjectName(QStringLiteral("ellipsisEdit"));
        auto *button = new QToolButton(box);
        button->setObjectName(QStringLiteral("ellipsis"));
        button->setText(QStringLiteral("..."));
        // A click on the button does not take focus from the text. Losing focus would make the
        // delegate commit the editor before the handler below closes it.
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(edit, 1);
        layout->addWidget(button);
        // Focus given to the box goes on to the text.
        box->setFocusProxy(edit);
        // A persistent index still points at the right row if rows move before the queued call
        // runs.
        const QPersistentModelIndex at(index);
        // createEditor is const, but the connection and the emit need a non-const delegate.
        auto *self = const_cast<GridDelegate *>(this);
        connect(button, &QToolButton::clicked, self, [self, box, at] {
            // What the box holds would overwrite the chooser's pick when it closes later.
            emit self->closeEditor(box, QAbstractItemDelegate::NoHint);
            if (at.isValid() && self->m_onEllipsis)
                QMetaObject::invokeMethod(self, [self, at] {
                    if (at.isValid())
                        self->m_onEllipsis(at);
                }, Qt::QueuedConnection);
        });
        return box;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // The shown text starts as the edit value's string. Numbers that parse are rewritten by
        // Decimal::toText, and dates and times go through displayText with no format; nulls stay
        // empty.
        const QVariant v = index.data(Qt::EditRole);
        const int gi = m_model->gridColumnOfSection(index.column());
        QString text = v.toString();
        if (gi >= 0 && !v.isNull()) {
            const ColumnKind k = m_model->kindOf(gi);
            if (k == ColumnKind::Number || k == ColumnKind::Integer) {
                bool ok = false;
                const double d = v.toString().toDouble(&ok);
                if (ok)
                    text = Decimal::toText(d);
            } else if (k == ColumnKind::Date || k == ColumnKind::DateTime || k == ColumnKind::Time) {
                text = DataGridModel::displayText(v, k, QString());
            }
        }
        // A date refused a moment ago comes back as it was typed.
        if (m_retyped.isValid() && m_retyped == QPersistentModelIndex(index)) {
            text = std::exchange(m_retypedText, QString());
            m_retyped = QPersistentModelIndex();
        }
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            combo->setCurrentText(text);
        else if (QLineEdit *edit = editorText(editor))
            edit->setText(text);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        QString text;
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            text = combo->currentText();
        else if (QLineEdit *edit = editorText(editor))
            text = edit->text();
        const int gi = m_model->gridColumnOfSection(index.column());
        const ColumnKind k = gi >= 0 ? m_model->kindOf(gi) : ColumnKind::Text;
        QVariant value = text;
        // In number columns an empty or blank entry stores a null value. Integer columns use the
        // same number parser and then cut off the fraction: "12.7" stores 12 and "-3.9" stores -3.
        if (k == ColumnKind::Number || k == ColumnKind::Integer) {
            if (text.trimmed().isEmpty()) {
                value = QVariant();
            } else {
                double d = 0;
                QString error;
                if (!TextUtil::ParseTypedNumber(text, TextUtil::NumberBox::Number, &d, &error)) {
                    // On a parse error the message is shown and setData is never called.
                    Messages::information(error); // the cell keeps its value
                    return;
                }
                value = k == ColumnKind::Integer ? QVariant(qlonglong(d)) : QVariant(d);
            }
        } else if (k == ColumnKind::Date || k == ColumnKind::DateTime) {
            const QString t = text.trimmed();
            if (t.isEmpty()) {
                value = QVariant();
            } else {
                // The full "yyyy-MM-dd HH:mm:ss" form is tried first, then a bare date taken as
                // the start of that day. Either way the value is stored in Database::dateTimeText
                // form.
                QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                if (!dt.isValid())
                    dt = QDate::fromString(t, QStringLiteral("yyyy-MM-dd")).startOfDay();
                if (!dt.isValid()) {
                    refuseDate(editor, index, text);
                    return;
                }
                value = Database::dateTimeText(dt);
            }
        }
        model->setData(index, value, Qt::EditRole);
    }

    // Check boxes sit in the middle of their cell and a click anywhere in the cell toggles them.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int gi = m_model->gridColumnOfSection(index.column());
        if (gi < 0 || m_model->column(gi).editor != ColumnEditor::CheckBox) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The cell is drawn first with no text and no indicator, for its background and selection.
        // Then one indicator is drawn centred in the cell.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        opt.text.clear();
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        QStyleOptionViewItem check = option;
        const QSize box(style->pixelMetric(QStyle::PM_IndicatorWidth, &opt, widget),
                        style->pixelMetric(QStyle::PM_IndicatorHeight, &opt, widget));
        // Example: a cell at (0,0) of 100 by 24 with a 13 by 13 indicator has centre (49,11), so
        // the box starts at (43,5).
        check.rect = QRect(option.rect.center() - QPoint(box.width() / 2, box.height() / 2), box);
        // The indicator never shows focus. Its on or off state comes from the check role only, and
        // a cell that is not checkable looks disabled.
        check.state = (check.state & ~QStyle::State_HasFocus)
                      | (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        if (!(index.flags() & Qt::ItemIsUserCheckable))
            check.state &= ~QStyle::State_Enabled;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, widget);
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        const int gi = m_model->gridColumnOfSection(index.column());
        // In check-box columns the base class never sees the events, so the only toggles are the
        // two below.
        if (gi < 0 || m_model->column(gi).editor != ColumnEditor::CheckBox)
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        if (!(index.flags() & Qt::ItemIsUserCheckable) || !(index.flags() & Qt::ItemIsEnabled))
            return false;
        bool toggle = false;
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto *me = static_cast<QMouseEvent *>(event);
            // A left-button release anywhere in the cell toggles. Press and double click are given
            // back to the view untouched.
            toggle = me->button() == Qt::LeftButton && option.rect.contains(me->position().toPoint());
        } else if (event->type() == QEvent::MouseButtonDblClick || event->type() == QEvent::MouseButtonPress) {
            return false;
        } else if (event->type() == QEvent::KeyPress) {
            toggle = static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space;
        }
        if (!toggle)
            return false;
        const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // The new state is the opposite of the current one, and the result is whatever the model's
        // setData reports.
        return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // The editor, the ellipsis box included, fills the whole cell rect.
        editor->setGeometry(option.rect);
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Cell text goes through shownInCell. Shaded columns take the palette's button brush, and
        // bold columns a bold font.
        option->text = DataGridModel::shownInCell(option->text);
        const int gi = m_model->gridColumnOfSection(index.column());
        if (gi >= 0 && m_model->column(gi).shaded)
            option->backgroundBrush = option->palette.brush(QPalette::Button);
        if (gi >= 0 && m_model->column(gi).bold)
            option->font.setBold(true);
    }

private:
    // A date that does not exist ("2024-02-30"): the message, the cell keeps its value, and
    // the cell is edited again on the typed text once this editor has closed.
    void refuseDate(QWidget *editor, const QModelIndex &index, const QString &text) const
    {
        // The message box takes the focus from the editor, which commits it once more.
        if (m_refusing)
            return;
        // The editor's parent is the view's viewport, so the view is its grandparent.
        auto *view = qobject_cast<QAbstractItemView *>(editor->parentWidget() ? editor->parentWidget()->parentWidget()
                                                                              : nullptr);
        // The message box takes focus, which makes the editor commit again and comes back here.
        // The flag makes that second call return at once, so only one message shows.
        m_refusing = true;
        Messages::information(TextUtil::InvalidDateText);
        m_refusing = false;
        if (!view)
            return;
        // setEditorData picks up this index and text when the editor opens again.
        m_retyped = QPersistentModelIndex(index);
        m_retypedText = text;
        QPointer<QAbstractItemView> at(view);
        const QPersistentModelIndex cell(index);
        // The queued call runs after this editor has closed. It makes the cell current, focuses
        // the view and opens a new editor on it. The guarded pointer and the persistent index skip
        // the call if the view or the row is gone by then.
        QMetaObject::invokeMethod(view, [at, cell] {
            if (!at || !cell.isValid())
                return;
            at->setCurrentIndex(cell);
            at->setFocus();
            at->edit(cell);
        }, Qt::QueuedConnection);
    }

    DataGridModel *m_model;
    EllipsisHandler m_onEllipsis;
    // These are mutable because the const delegate overrides set them.
    mutable bool m_refusing = false;
    mutable QPersistentModelIndex m_retyped;
    mutable QString m_retypedText;
};

} // namespace

// ---------------------------------------------------------------- footer

class GridFooter : public QWidget
{
public:
    // Draws one footer row under a pane, one cell per shown section. It uses the header's viewport
    // positions, so it lines up with the columns and moves with horizontal scrolling.
    GridFooter(QTableView *view, DataGridModel *model, QWidget *parent)
        : QWidget(parent), m_view(view), m_model(model)
    {
        // The footer is as tall as a grid row, and it follows font changes below.
        setFixedHeight(fontMetrics().height() + 8);
        setAutoFillBackground(true);
    }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::FontChange)
            setFixedHeight(fontMetrics().height() + 8);
        QWidget::changeEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QHeaderView *h = m_view->horizontalHeader();
        // x0 is where the pane's viewport starts inside the pane, past its frame. Drawing is
        // clipped to the viewport's width so sections scrolled off do not spill over.
        const int x0 = m_view->viewport()->mapTo(m_view, QPoint(0, 0)).x();
        const int right = x0 + m_view->viewport()->width();
        p.setClipRect(QRect(x0, 0, right - x0, height()));
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
        for (int s = 0; s < h->count(); ++s) {
            if (h->isSectionHidden(s))
                continue;
            const int gi = m_model->gridColumnOfSection(s);
            const int x = x0 + h->sectionViewportPosition(s);
            const int w = h->sectionSize(s);
            // Sections wholly outside the viewport are skipped.
            if (x + w < x0 || x > right)
                continue;
            // The cell is one pixel narrower and shorter so its right and bottom borders fall on
            // the section's last pixels.
            const QRect cell(x, 0, w - 1, height() - 1);
            p.setPen(palette().color(QPalette::Mid));
            p.drawLine(cell.topRight(), cell.bottomRight());
            p.drawLine(cell.bottomLeft(), cell.bottomRight());
            const QString text = m_model->footerText(gi);
            if (text.isEmpty())
                continue;
            // Text footers sit on the left. Others take the column's horizontal alignment, and
            // every footer is centred vertically.
            const Qt::Alignment a = m_model->column(gi).footer == FooterKind::Text
                                        ? Qt::AlignLeft | Qt::AlignVCenter
                                        : m_model->alignmentOf(gi);
            const GridColumn &column = m_model->column(gi);
            p.setPen(column.foreground.isValid() ? column.foreground.value<QColor>() : palette().color(QPalette::WindowText));
            QFont font = this->font();
            font.setBold(column.bold);
            p.setFont(font);
            p.drawText(cell.adjusted(3, 0, -3, 0), int((a & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter), text);
        }
    }

private:
    QTableView *m_view;
    DataGridModel *m_model;
};

// ---------------------------------------------------------------- grid

DataGrid::DataGrid(QWidget *parent)
    : QWidget(parent), m_model(new DataGridModel(this)), m_main(new GridView(this)),
      m_frozenView(new GridView(this)), m_hbar(new QScrollBar(Qt::Horizontal, this)), m_corner(new QWidget(this))
{
    m_mainFooter = new GridFooter(m_main, m_model, this);
    m_frozenFooter = new GridFooter(m_frozenView, m_model, this);

    // Row 0 holds the panes, row 1 the footers and row 2 the corner and the shared horizontal bar.
    // Only the main pane's column stretches; the frozen column gets a fixed width from
    // updateFrozenWidth.
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(m_frozenView, 0, 0);
    grid->addWidget(m_main, 0, 1);
    grid->addWidget(m_frozenFooter, 1, 0);
    grid->addWidget(m_mainFooter, 1, 1);
    grid->addWidget(m_corner, 2, 0);
    grid->addWidget(m_hbar, 2, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);

    for (GridView *v : {m_main, m_frozenView}) {
        v->setModel(m_model);
        // The ellipsis handler reports the source row and the column's field name.
        v->setItemDelegate(new GridDelegate(m_model, v, [this](const QModelIndex &index) {
            const int gi = m_model->gridColumnOfSection(index.column());
            if (gi >= 0)
                emit ellipsisClicked(m_model->mapToSource(index).row(), m_model->column(gi).field);
        }));
        // The panes' own horizontal bars are off. m_hbar mirrors the main pane's bar.
        v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // With cell Tab navigation off, Tab goes through GridView::focusNextPrevChild.
        v->setTabKeyNavigation(false);
        v->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                           | QAbstractItemView::AnyKeyPressed);
        connect(v, &GridView::enterPressed, this, &DataGrid::moveToNextCell);
        connect(v, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
            emit rowDoubleClicked(m_model->mapToSource(index).row());
        });
        // A resize by the user is stored as the grid column's width. Resizes made by relayout
        // (m_syncing) are not stored, and neither is the size of a hidden section.
        connect(v->horizontalHeader(), &QHeaderView::sectionResized, this, [this, v](int section, int, int size) {
            if (m_syncing)
                return;
            const int gi = m_model->gridColumnOfSection(section);
            if (gi >= 0 && !v->isColumnHidden(section))
                m_model->columnRef(gi).width = size;
            updateFrozenWidth();
            m_mainFooter->update();
            m_frozenFooter->update();
        });
    }
    m_frozenView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_main->setLeadingPane(m_frozenView);
    // Both panes share one selection model, so there is a single current cell. The current-cell
    // methods below read it through the main pane.
    m_frozenView->setSelectionModel(m_main->selectionModel());
    m_frozenView->hide();
    m_frozenFooter->hide();
    m_corner->hide();

    // The main pane always leads the frozen pane's vertical position.
    connect(m_main->verticalScrollBar(), &QScrollBar::valueChanged, m_frozenView->verticalScrollBar(), &QScrollBar::setValue);
    // Only a frozen pane on screen leads: a hidden one lays out no rows that arrive later, so its
    // range, still that of the rows it last saw, would pull the main pane back up.
    connect(m_frozenView->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_frozenView->isVisible())
            m_main->verticalScrollBar()->setValue(value);
    });

    QScrollBar *inner = m_main->horizontalScrollBar();
    // m_hbar copies the main pane's range and steps and shows only when there is something to
    // scroll. The corner fills the space under the frozen pane beside it.
    connect(inner, &QScrollBar::rangeChanged, this, [this, inner](int min, int max) {
        m_hbar->setRange(min, max);
        m_hbar->setPageStep(inner->pageStep());
        m_hbar->setSingleStep(inner->singleStep());
        m_hbar->setVisible(max > min);
        m_corner->setVisible(max > min && m_frozenView->isVisible());
    });
    connect(inner, &QScrollBar::valueChanged, m_hbar, &QScrollBar::setValue);
    connect(m_hbar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    // The main footer draws from section positions, so it repaints on every horizontal scroll.
    connect(inner, &QScrollBar::valueChanged, m_mainFooter, qOverload<>(&QWidget::update));
    m_hbar->hide();

    connect(m_model, &DataGridModel::footerChanged, m_mainFooter, qOverload<>(&QWidget::update));
    connect(m_model, &DataGridModel::footerChanged, m_frozenFooter, qOverload<>(&QWidget::update));
    connect(m_model, &DataGridModel::columnsChanged, this, &DataGrid::relayout);
    connect(m_main->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { emit currentRowChanged(current.row()); });
    connect(m_main->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                // keep both panes on the same row
                if (current.isValid())
                    m_frozenView->verticalScrollBar()->setValue(m_main->verticalScrollBar()->value());
            });
}

void DataGrid::setModel(QAbstractItemModel *source, const QVector<GridColumn> &columns)
{
    // New columns arrive with their own visible flags, so withheld fields are hidden again and the
    // panes laid out again.
    m_model->setSourceModel(source);
    m_model->setColumns(columns);
    if (!m_withheld.isEmpty()) {
        hideWithheld();
        relayout();
    }
}

void DataGrid::setColumns(const QVector<GridColumn> &columns)
{
    m_model->setColumns(columns);
    if (!m_withheld.isEmpty()) {
        hideWithheld();
        relayout();
    }
}

void DataGrid::setWithheldFields(const QStringList &fields)
{
    // Field names are lower-cased here and in isWithheld, so withholding "Price" also hides the
    // field "PRICE".
    m_withheld.clear();
    for (const QString &field : fields)
        m_withheld << field.toLower();
    hideWithheld();
    relayout();
}

bool DataGrid::isWithheld(int i) const
{
    // An index out of range is never withheld.
    return i >= 0 && i < columnCount() && m_withheld.contains(column(i).field.toLower());
}

void DataGrid::hideWithheld()
{
    for (int i = 0; i < columnCount(); ++i) {
        if (isWithheld(i)) {
            // Both flags are cleared. setColumnVisible, setFieldVisible and setColumnStates cannot
            // turn them back on, because they check isWithheld or call this again.
            GridColumn &c = m_model->columnRef(i);
            c.visible = false;
            c.fieldVisible = false;
        }
    }
}

QAbstractItemModel *DataGrid::sourceModel() const { return m_model->sourceModel(); }
int DataGrid::columnCount() const { return m_model->gridColumnCount(); }
const GridColumn &DataGrid::column(int i) const { return m_model->column(i); }
int DataGrid::columnIndex(const QString &field) const { return m_model->gridColumnOf(field); }
QString DataGrid::columnTitle(int i) const { return m_model->column(i).caption; }
int DataGrid::columnWidth(int i) const { return m_model->column(i).width; }
bool DataGrid::isColumnVisible(int i) const { return m_model->column(i).visible; }
bool DataGrid::isReadOnly() const { return m_model->isReadOnly(); }
QWidget *DataGrid::footerWidget() const { return m_mainFooter; }

void DataGrid::setColumnWidth(int i, int width)
{
    // No range check is made here, unlike setDisplayFormat and setColumnReadOnly.
    m_model->columnRef(i).width = width;
    relayout();
}

void DataGrid::setColumnVisible(int i, bool visible)
{
    m_model->columnRef(i).visible = visible && !isWithheld(i);
    relayout();
}

void DataGrid::setFieldVisible(int i, bool visible)
{
    m_model->columnRef(i).fieldVisible = visible && !isWithheld(i);
    m_model->columnRef(i).visible = visible && !isWithheld(i);
    relayout();
}

void DataGrid::setDisplayFormat(int i, const QString &format)
{
    if (i >= 0 && i < columnCount())
        m_model->setDisplayFormat(i, format);
}

void DataGrid::setDisplayFormat(const QString &field, const QString &format)
{
    setDisplayFormat(columnIndex(field), format);
}

void DataGrid::setColumnReadOnly(int i, bool readOnly, bool shaded)
{
    if (i < 0 || i >= columnCount())
        return;
    GridColumn &c = m_model->columnRef(i);
    // shaded is read by the delegate's initStyleOption, so both panes are repainted.
    c.readOnly = readOnly;
    c.shaded = shaded;
    m_main->viewport()->update();
    m_frozenView->viewport()->update();
}

void DataGrid::setTextColor(const QString &field, const QColor &color)
{
    if (const int i = columnIndex(field); i >= 0)
        m_model->setForeground(i, color);
}

void DataGrid::setFrozenColumns(int count)
{
    // The count is of grid columns by index, hidden ones included. A negative count becomes 0.
    // Example: with 2 and column 0 hidden, only column 1 shows in the frozen pane.
    m_frozen = std::max(0, count);
    relayout();
}

void DataGrid::setReadOnly(bool readOnly)
{
    m_model->setReadOnly(readOnly);
}

void DataGrid::setFooterVisible(bool visible)
{
    m_footerVisible = visible;
    relayout();
}

void DataGrid::setFooterText(int i, const QString &text) { m_model->setFooterText(i, text); }
QString DataGrid::footerText(int i) const { return m_model->footerText(i); }
double DataGrid::footerSum(int i) const { return m_model->footerSum(i); }
void DataGrid::setQuickFilter(const QString &text, const QStringList &fields) { m_model->setQuickFilter(text, fields); }

QTableView *DataGrid::paneOf(int gridColumn) const
{
    // Grid columns below the frozen count live in the frozen pane.
    return gridColumn < m_frozen ? static_cast<QTableView *>(m_frozenView) : static_cast<QTableView *>(m_main);
}

QVector<int> DataGrid::visibleOrder() const
{
    // This is the order Enter and Tab walk: grid index order, keeping columns that are visible and
    // have a section.
    QVector<int> order;
    for (int i = 0; i < columnCount(); ++i)
        if (column(i).visible && column(i).sourceColumn >= 0)
            order.append(i);
    return order;
}

void DataGrid::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The panes and footers have their new font by now; the titles' height follows it.
    if (event->type() == QEvent::FontChange)
        relayout();
}

// For each pane, sections are moved so their visual order follows grid column order, then sized. A
// section is hidden unless its column is visible and belongs to that pane. Example: with one
// frozen column and columns A on section 2 and B on section 0, both headers show 2 then 0; the
// frozen pane hides 0 and the main pane hides 2.
void DataGrid::relayout()
{
    // The flag stops the sectionResized handler from writing these sizes back into the columns.
    m_syncing = true;
    const int sections = m_model->columnCount();
    for (GridView *v : {m_main, m_frozenView}) {
        QHeaderView *h = v->horizontalHeader();
        const bool frozenPane = v == m_frozenView;
        int target = 0;
        for (int i = 0; i < columnCount(); ++i) {
            const int s = column(i).sourceColumn;
            if (s < 0)
                continue;
            const int from = h->visualIndex(s);
            if (from != target)
                h->moveSection(from, target);
            ++target;
            h->resizeSection(s, column(i).width);
        }
        for (int s = 0; s < sections; ++s) {
            const int gi = m_model->gridColumnOfSection(s);
            const bool inPane = gi >= 0 && (frozenPane ? gi < m_frozen : gi >= m_frozen);
            v->setColumnHidden(s, !(inPane && column(gi).visible));
        }
    }
    // Both headers get the taller size hint, such as a two-line caption, so the rows of the two
    // panes line up.
    const int headerHeight = std::max(m_main->horizontalHeader()->sizeHint().height(),
                                      m_frozenView->horizontalHeader()->sizeHint().height());
    m_main->horizontalHeader()->setFixedHeight(headerHeight);
    m_frozenView->horizontalHeader()->setFixedHeight(headerHeight);
    m_syncing = false;
    updateFrozenWidth();
    // The frozen footer's visibility is set in updateFrozenWidth.
    m_mainFooter->setVisible(m_footerVisible);
    m_mainFooter->update();
    m_frozenFooter->update();
}

void DataGrid::updateFrozenWidth()
{
    int width = 0;
    bool any = false;
    // The frozen pane's width is the sum of its visible columns plus its frame on both sides.
    // Example: widths 80 and 60 with a 1-pixel frame give 142. With no such column the pane, its
    // footer and the corner are hidden.
    for (int i = 0; i < std::min(m_frozen, columnCount()); ++i) {
        if (column(i).visible && column(i).sourceColumn >= 0) {
            width += column(i).width;
            any = true;
        }
    }
    m_frozenView->setVisible(any);
    m_frozenFooter->setVisible(any && m_footerVisible);
    if (any) {
        const int w = width + 2 * m_frozenView->frameWidth();
        m_frozenView->setFixedWidth(w);
        m_frozenFooter->setFixedWidth(w);
        m_corner->setFixedWidth(w);
    }
    // The corner shows only when both the frozen pane and the horizontal bar are on screen.
    m_corner->setVisible(any && m_hbar->isVisible());
}

// The row is in the grid model's order. currentSourceRow maps it back through mapToSource to the
// source model.
int DataGrid::currentRow() const
{
    const QModelIndex i = m_main->selectionModel()->currentIndex();
    return i.isValid() ? i.row() : -1;
}

int DataGrid::currentSourceRow() const
{
    const QModelIndex i = m_main->selectionModel()->currentIndex();
    return i.isValid() ? m_model->mapToSource(i).row() : -1;
}

int DataGrid::currentColumn() const
{
    const QModelIndex i = m_main->selectionModel()->currentIndex();
    return i.isValid() ? m_model->gridColumnOfSection(i.column()) : -1;
}

void DataGrid::setCurrentRow(int row)
{
    // The current column is kept if it is still visible. Otherwise the first visible column is
    // used, and with none setCurrentCell does nothing.
    int gi = currentColumn();
    if (gi < 0 || !column(gi).visible) {
        const QVector<int> order = visibleOrder();
        gi = order.isEmpty() ? -1 : order.first();
    }
    setCurrentCell(row, gi);
}

void DataGrid::setCurrentCell(int row, int gridColumn)
{
    // Out-of-range rows or columns are ignored.
    if (row < 0 || row >= m_model->rowCount() || gridColumn < 0 || gridColumn >= columnCount())
        return;
    const QModelIndex index = m_model->index(row, column(gridColumn).sourceColumn);
    m_main->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    QTableView *pane = paneOf(gridColumn);
    // The pane holding the cell scrolls to it. The main pane also scrolls to the row, so the
    // vertical position follows a cell in the frozen pane too.
    pane->scrollTo(index);
    m_main->scrollTo(m_model->index(row, m_main->currentIndex().column()));
    // Focus moves to that pane only if the grid already had it.
    if (hasFocus() || m_main->hasFocus() || m_frozenView->hasFocus())
        pane->setFocus();
}

void DataGrid::commitEdit()
{
    // Any open editor in either pane is committed and closed. NoHint means no move to another cell
    // follows.
    for (GridView *v : {m_main, m_frozenView}) {
        QWidget *editor = v->indexWidget(v->currentIndex());
        if (!editor)
            continue;
        emit v->itemDelegate()->commitData(editor);
        emit v->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void DataGrid::moveToNextCell()
{
    const QVector<int> order = visibleOrder();
    if (order.isEmpty())
        return;
    // With no current row, Enter works on row 0. A current column outside the visible order jumps
    // to the first visible column.
    int row = std::max(0, currentRow());
    const int pos = int(order.indexOf(currentColumn()));
    if (pos >= 0 && pos + 1 < order.size()) {
        setCurrentCell(row, order.at(pos + 1));
        return;
    }
    if (pos < 0) {
        setCurrentCell(row, order.first());
        return;
    }
    // At the last column of the last loaded row, more rows are fetched first. If there are still
    // none, enterPastEnd is emitted instead of moving. Example: order [0,2,3], row 4 of 5, column
    // 3: one fetch, and if the count stays 5 the signal fires.
    if (row + 1 >= m_model->rowCount() && m_model->canFetchMore(QModelIndex()))
        m_model->fetchMore(QModelIndex());
    if (row + 1 >= m_model->rowCount()) {
        emit enterPastEnd();
        return;
    }
    setCurrentCell(row + 1, order.first());
}

bool DataGrid::tabStep(bool next)
{
    const QVector<int> order = visibleOrder();
    const int row = currentRow();
    const int rows = m_model->rowCount();
    // With no current row or no rows, Tab is left to the normal focus chain.
    if (order.isEmpty() || row < 0 || rows == 0)
        return false;
    const int pos = int(order.indexOf(currentColumn()));
    // At the first or last cell of the table the step fails, so Tab leaves the grid rather than
    // wrapping.
    if (next) {
        if (pos >= 0 && pos + 1 < order.size())
            setCurrentCell(row, order.at(pos + 1));
        else if (row + 1 < rows)
            setCurrentCell(row + 1, order.first());
        else
            return false;
    } else {
        if (pos > 0)
            setCurrentCell(row, order.at(pos - 1));
        else if (row > 0)
            setCurrentCell(row - 1, order.last());
        else
            return false;
    }
    return true;
}

QVector<GridColumnState> DataGrid::columnStates() const
{
    QVector<GridColumnState> states;
    for (int i = 0; i < columnCount(); ++i) {
        const GridColumn &c = column(i);
        // The last entry is true only for columns that are not calculated.
        states.append({c.caption, c.width, c.visible, !c.calculated});
    }
    return states;
}

void DataGrid::setColumnStates(const QVector<GridColumnState> &states, bool alsoFields)
{
    // States are matched to columns by position, and extra states are ignored. fieldVisible
    // follows only when asked and m_datasetIsQuery is set; withheld fields are hidden again
    // afterwards.
    for (int i = 0; i < states.size() && i < columnCount(); ++i) {
        GridColumn &c = m_model->columnRef(i);
        c.width = states.at(i).width;
        c.visible = states.at(i).visible;
        if (alsoFields && m_datasetIsQuery)
            c.fieldVisible = states.at(i).visible;
    }
    hideWithheld();
    relayout();
}

TableSnapshot DataGrid::tableSnapshot() const
{
    return m_model->snapshot();
}
