/*
 * Audits a window for keyboard and screen-reader use: input boxes and controls without accessible
 * names, grids whose spoken column headers differ from the shown ones, columns needing a scroll,
 * toolbar captions whose bracketed letter has no Alt shortcut, frames off screen, and controls
 * that keep Tab. Each check returns one line per offender, starting with the window title, so an
 * empty list means the window passes. ownedBy limits checks to the window's own widgets, not those
 * of a dialog parented to it. tabTraps and gridTabTraps move focus and send keys; the other checks
 * only read.
 */
#include "tests/support/ui/windowsweep.h"

#include "core/ui/datagrid.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QToolBar>
#include <QRegularExpression>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QTableView>
#include <QLabel>
#include <QListView>
#include <QTreeView>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTest>
#include <QPlainTextEdit>
#include <QSet>
#include <QTextBrowser>
#include <QTextEdit>

#include <limits>

namespace WindowSweep {

namespace {

// The widgets that take typed input and so need a label.
bool isBox(QWidget *w)
{
    return qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)
        || qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w);
}

// True for boxes named through another widget: a spin box's inner line edit, an editable combo
// box, or anything inside an item view, such as a cell editor; the search upward stops at the
// enclosing window.
bool belongsToAnotherWidget(QWidget *w)
{
    // An editable combo box's line edit takes the combo's focus and is read out by itself.
    if (qobject_cast<QLineEdit *>(w) && qobject_cast<QAbstractSpinBox *>(w->parentWidget()))
        return true;
    if (auto *combo = qobject_cast<QComboBox *>(w); combo && combo->isEditable())
        return true;
    // A text edit is itself an item view's cousin, so only views above it count.
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<QAbstractItemView *>(p))
            return true;
        if (p->isWindow())
            break;
    }
    return false;
}

// The visible label whose centre lies closest to the box, in the window's coordinates.
QString nearestLabel(QWidget *window, QWidget *box)
{
    // Distances are compared squared in 64 bits, with no square root and no overflow: a label
    // centre 30 across and 40 up gives 900 + 1600 = 2500. On a tie the first label found wins.
    const QPoint centre = box->mapTo(window, box->rect().center());
    QString best;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (!label->isVisible() || label->text().trimmed().isEmpty())
            continue;
        const QPoint d = label->mapTo(window, label->rect().center()) - centre;
        const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
        if (distance < bestDistance) {
            bestDistance = distance;
            best = label->text();
        }
    }
    return best;
}

} // namespace

// A name set directly counts; otherwise a label relation from the accessibility layer with
// non-empty text, such as a QLabel buddy gives, does.
bool hasAccessibleName(QWidget *w)
{
    if (!w->accessibleName().trimmed().isEmpty())
        return true;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    if (!iface)
        return false;
    for (const auto &[other, relation] : iface->relations(QAccessible::Label)) {
        // A group box's title names the group, not each box in it.
        if (qobject_cast<QGroupBox *>(other->object()))
            continue;
        if (!other->text(QAccessible::Name).trimmed().isEmpty())
            return true;
    }
    return false;
}

bool ownedBy(QWidget *child, QWidget *window)
{
    // Walks up from the child; meeting another window first means the child lives in a separate
    // top-level or dialog. The window itself counts as owned.
    for (QWidget *w = child; w && w != window; w = w->parentWidget()) {
        if (w->isWindow())
            return false;
    }
    return true;
}

QString plainCaption(QString text)
{
    // Strips a bracketed mnemonic such as (&S) or [P], then any ampersands and spaces: "Save (&S)"
    // becomes "Save".
    text.remove(QRegularExpression(QStringLiteral("[\\(\\[]&?[A-Za-z0-9][\\)\\]]")));
    text.remove(QLatin1Char('&'));
    text.remove(QLatin1Char(' '));
    return text;
}

QStringList unlabelledBoxes(QWidget *window)
{
    QStringList offenders;
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    // The window itself is checked too, for a window that is itself an input box.
    widgets.prepend(window);
    for (QWidget *w : widgets) {
        if (!isBox(w) || !w->isVisible() || belongsToAnotherWidget(w))
            continue;
        if (hasAccessibleName(w))
            continue;
        // The nearest label's text points to the box even when it has no object name.
        offenders << QStringLiteral("%1: %2 (%3) near \"%4\"")
                         .arg(window->windowTitle(), w->objectName(), QString::fromLatin1(w->metaObject()->className()),
                              nearestLabel(window, w));
    }
    return offenders;
}

QStringList unnamedControls(QWidget *window)
{
    QStringList offenders;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // Lists and trees need a name as a box does; a button needs an accessible name from any
        // source, which for a button can come from its own caption.
        const bool list = qobject_cast<QListView *>(w) || qobject_cast<QTreeView *>(w);
        if ((!list && !qobject_cast<QAbstractButton *>(w)) || !w->isVisible() || !ownedBy(w, window))
            continue;
        if (list && !hasAccessibleName(w)) {
            offenders << QStringLiteral("%1: %2 (%3) near \"%4\"")
                             .arg(window->windowTitle(), w->objectName(), QString::fromLatin1(w->metaObject()->className()),
                                  nearestLabel(window, w));
            continue;
        }
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        if (!list && (!iface || iface->text(QAccessible::Name).trimmed().isEmpty()))
            offenders << QStringLiteral("%1: %2 (%3) near \"%4\"")
                             .arg(window->windowTitle(), w->objectName(), QString::fromLatin1(w->metaObject()->className()),
                                  nearestLabel(window, w));
    }
    return offenders;
}

QStringList misreadGrids(QWidget *window)
{
    QStringList offenders;
    for (DataGrid *grid : window->findChildren<DataGrid *>()) {
        if (!grid->isVisible() || !ownedBy(grid, window))
            continue;
        QStringList shown;
        // Columns not backed by a source column (sourceColumn below zero) are left out; a "|" in a
        // stacked title becomes a space, so "Qty|In" is expected as "Qty In". Order and count must
        // match exactly.
        for (int i = 0; i < grid->columnCount(); ++i) {
            if (grid->isColumnVisible(i) && grid->column(i).sourceColumn >= 0)
                shown << grid->columnTitle(i).replace(QLatin1Char('|'), QLatin1Char(' ')).simplified();
        }
        QStringList heard;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(grid->view());
        // A view without a table interface gives an empty list, which differs from any visible
        // column.
        if (QAccessibleTableInterface *table = iface ? iface->tableInterface() : nullptr) {
            for (int c = 0; c < table->columnCount(); ++c)
                heard << table->columnDescription(c);
        }
        if (heard != shown)
            offenders << QStringLiteral("%1: %2 | %3").arg(window->windowTitle(), heard.join(QLatin1Char(',')),
                                                            shown.join(QLatin1Char(',')));
    }
    return offenders;
}

// A field counts as seen when a visible section of the frozen or main pane maps to its column and
// lies wholly inside that pane's viewport; a section at 0 that is 120 wide in a 100 wide viewport
// is not seen.
QStringList columnsOutOfSight(DataGrid *grid, const QStringList &fields)
{
    QStringList out;
    for (const QString &field : fields) {
        const int column = grid->columnIndex(field);
        bool seen = false;
        for (QTableView *pane : {grid->frozenView(), grid->view()}) {
            if (!pane || !pane->isVisible())
                continue;
            const QHeaderView *header = pane->horizontalHeader();
            for (int s = 0; s < header->count() && !seen; ++s) {
                if (header->isSectionHidden(s) || grid->gridModel()->gridColumnOfSection(s) != column)
                    continue;
                const int left = header->sectionViewportPosition(s);
                seen = left >= 0 && left + header->sectionSize(s) <= pane->viewport()->width();
            }
        }
        if (!seen)
            out << QStringLiteral("%1 needs a scroll (%2 wide)").arg(grid->columnTitle(column)).arg(grid->view()->viewport()->width());
    }
    return out;
}

QStringList unboundLetters(QWidget *window)
{
    // Captures the letter of a caption such as "Save(&S)" or "[P]"; that action then needs an
    // Alt+letter shortcut among the window's own actions.
    static const QRegularExpression letter(QStringLiteral("[\\(\\[]&?([A-Za-z0-9])[\\)\\]]"));
    QStringList offenders;
    for (QToolBar *bar : window->findChildren<QToolBar *>()) {
        if (!ownedBy(bar, window))
            continue;
        for (QAction *a : bar->actions()) {
            const QRegularExpressionMatch m = letter.match(a->text());
            if (!a->isVisible() || !m.hasMatch())
                continue;
            const QKeySequence key(QStringLiteral("Alt+") + m.captured(1).toUpper());
            bool bound = false;
            // A shortcut limited to one widget does not count, since it fires only while that
            // widget has focus.
            for (QAction *k : window->actions())
                bound = bound || (k->shortcuts().contains(key) && k->shortcutContext() != Qt::WidgetShortcut);
            if (!bound)
                offenders << QStringLiteral("%1: %2").arg(window->windowTitle(), a->text());
        }
    }
    return offenders;
}

// Inside an MDI sub-window the frame must lie within the work area (origin 0,0, size area) and the
// content must get its minimum size hint; a free window's frame must fit within screen. Other
// widgets give nothing.
QStringList offScreen(QWidget *window, const QSize &area, const QSize &screen)
{
    QStringList out;
    const QString name = window->windowTitle();
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget())) {
        if (!QRect(QPoint(0, 0), area).contains(sub->geometry()))
            out << QStringLiteral("%1: frame %2,%3 %4x%5 outside the work area %6x%7")
                       .arg(name).arg(sub->x()).arg(sub->y()).arg(sub->width()).arg(sub->height())
                       .arg(area.width()).arg(area.height());
        const QSize needs = window->minimumSizeHint();
        if (needs.width() > window->width() || needs.height() > window->height())
            out << QStringLiteral("%1: lays out %2x%3 in %4x%5").arg(name).arg(needs.width()).arg(needs.height())
                       .arg(window->width()).arg(window->height());
    } else if (window->isWindow()) {
        const QSize size = window->frameGeometry().size();
        if (size.width() > screen.width() || size.height() > screen.height())
            out << QStringLiteral("%1: %2x%3 larger than the screen").arg(name).arg(size.width()).arg(size.height());
    }
    return out;
}

QStringList gridTabTraps(QWidget *window)
{
    QStringList out;
    for (QAbstractItemView *view : window->findChildren<QAbstractItemView *>()) {
        // A data grid's panes are item views parented to the grid; treating the whole grid as one
        // unit lets focus move between its panes and still count as inside.
        auto *grid = qobject_cast<DataGrid *>(view->parentWidget());
        // A data grid is tried once, from its main pane.
        if (grid && view != grid->view())
            continue;
        QWidget *whole = grid ? static_cast<QWidget *>(grid) : view;
        if (!view->isVisible() || !view->isEnabled() || !(view->focusPolicy() & Qt::TabFocus) || !ownedBy(view, window)
            || !view->model() || view->model()->rowCount(view->rootIndex()) == 0)
            continue;
        // Somewhere else to go means another visible, enabled Tab stop outside the view; widgets
        // with a focus proxy are left out.
        bool elsewhere = false;
        for (QWidget *w : window->findChildren<QWidget *>())
            elsewhere = elsewhere
                        || (w != whole && !whole->isAncestorOf(w) && w->isVisible() && w->isEnabled()
                            && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy());
        if (!elsewhere)
            continue;
        // A document's line grid steps through its cells first: at most one Tab a cell.
        const int rows = view->model()->rowCount(view->rootIndex());
        // A grid that tabs through cells gets one press a cell plus one to leave, capped at 5000:
        // 10 rows of 6 columns allow 61 presses. Other views must leave on the first press.
        const int presses = grid && grid->tabStepsCells() ? std::min(5000, rows * grid->columnCount() + 1) : 1;
        for (const bool forward : {true, false}) {
            // Forward starts on the first row and backward on the last, so every cell can be
            // passed before leaving is expected.
            if (grid)
                grid->setCurrentRow(forward ? 0 : rows - 1);
            else
                view->setCurrentIndex(view->model()->index(forward ? 0 : rows - 1, 0, view->rootIndex()));
            view->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            const auto inside = [&] {
                QWidget *f = whole->window()->focusWidget();
                return f && (f == whole || whole->isAncestorOf(f));
            };
            // A view that does not take focus is not tried in that direction.
            if (!inside())
                continue;
            // Backward starts in the last cell so Shift+Tab has every cell to pass.
            if (!forward && grid && grid->tabStepsCells())
                grid->setCurrentCell(rows - 1, grid->columnCount() - 1);
            // Keys go to whatever has focus now, which may be a cell editor inside the grid.
            for (int i = 0; i < presses && inside(); ++i)
                QTest::keyClick(whole->window()->focusWidget(), Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
            if (inside())
                out << QStringLiteral("%1: %2 keeps %3").arg(window->windowTitle(), whole->objectName(),
                                                             forward ? QStringLiteral("Tab") : QStringLiteral("Shift+Tab"));
        }
    }
    return out;
}

// Text edits must let Tab move focus instead of typing a tab character. Read-only state and text
// are saved, the box is made editable for the press, then both are put back. Text browsers are
// tried separately, since Tab walks their links.
QStringList tabTraps(QWidget *window)
{
    QStringList out;
    QList<QWidget *> boxes;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if ((qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w)) && w->isVisible() && w->isEnabled()
            && ownedBy(w, window))
            boxes << w;
    }
    for (QWidget *box : std::as_const(boxes)) {
        auto *plain = qobject_cast<QPlainTextEdit *>(box);
        auto *rich = qobject_cast<QTextEdit *>(box);
        if (qobject_cast<QTextBrowser *>(box)) {
            // Tab walks a page's links, and leaves after the last one when the window has
            // another control to go to (Tab stays inside a window of the work area).
            bool elsewhere = false;
            for (QWidget *w : window->findChildren<QWidget *>())
                elsewhere = elsewhere
                            || (w != box && !box->isAncestorOf(w) && w->isVisible() && w->isEnabled()
                                && (w->focusPolicy() & Qt::TabFocus));
            box->setFocus(Qt::TabFocusReason);
            // Up to 200 presses walk the links; focus still on the browser after them counts only
            // when another control could have taken it.
            for (int i = 0; i < 200 && QApplication::focusWidget() == box; ++i)
                QTest::keyClick(box, Qt::Key_Tab);
            if (elsewhere && QApplication::focusWidget() == box)
                out << QStringLiteral("%1: %2 keeps Tab").arg(window->windowTitle(), box->objectName());
            continue;
        }
        const bool readOnly = plain ? plain->isReadOnly() : rich->isReadOnly();
        const QString before = plain ? plain->toPlainText() : rich->toPlainText();
        if (plain)
            plain->setReadOnly(false);
        else
            rich->setReadOnly(false);
        box->setFocus(Qt::TabFocusReason);
        // A box that cannot take focus is reported instead of tried.
        const bool focused = QApplication::focusWidget() == box;
        QTest::keyClick(box, Qt::Key_Tab);
        const QString after = plain ? plain->toPlainText() : rich->toPlainText();
        // A changed text counts as keeping Tab even if focus moved on, since the tab was typed
        // into the box.
        if (!focused)
            out << QStringLiteral("%1: %2 takes no focus").arg(window->windowTitle(), box->objectName());
        else if (after != before || QApplication::focusWidget() == box)
            out << QStringLiteral("%1: %2 keeps Tab").arg(window->windowTitle(), box->objectName());
        // Only a changed text is written back.
        if (after != before) {
            if (plain)
                plain->setPlainText(before);
            else
                rich->setPlainText(before);
        }
        if (plain)
            plain->setReadOnly(readOnly);
        else
            rich->setReadOnly(readOnly);
    }
    return out;
}

// Looks for the exit caption among toolbar actions first, then buttons, comparing after
// plainCaption so a mnemonic and spaces do not matter. Triggers the first match and tells whether
// one was found.
bool pressExitButton(QWidget *window)
{
    const QString exit = QStringLiteral("退出");
    for (QToolBar *bar : window->findChildren<QToolBar *>()) {
        if (!ownedBy(bar, window))
            continue;
        for (QAction *a : bar->actions()) {
            if (a->isVisible() && a->isEnabled() && plainCaption(a->text()) == exit) {
                a->trigger();
                return true;
            }
        }
    }
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        if (ownedBy(b, window) && b->isVisible() && b->isEnabled() && plainCaption(b->text()) == exit) {
            b->click();
            return true;
        }
    }
    return false;
}

// Shown top-level widgets in QApplication's order; hidden ones are left out.
QList<QWidget *> visibleWindows()
{
    QList<QWidget *> windows;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            windows << w;
    }
    return windows;
}

} // namespace WindowSweep
