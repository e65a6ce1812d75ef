/*
 * Implements the shared base of the document windows. The window owns the record and loads a
 * document whenever the number box's text changes, then redraws through the derived window's
 * showRecord(). Tool bar buttons and form keys run finishEditing() before they act, so a cell
 * still being typed is committed first. While no document is open, holdInputWhileEmpty() makes the
 * other boxes read-only and the event filter keeps held combo boxes shut; the record's loaded
 * signal frees them again. On first show the window orders Tab by screen position and places its
 * MDI frame once.
 */
#include "ui/documents/documentform.h"

#include "core/datamodule.h"
#include "core/messages.h"
#include "core/rights.h"
#include "core/ui/menuwindows.h"
#include "core/ui/toolbuttons.h"
#include "rules/documents/documentrecord.h"
#include "ui/printformats/tgg_dj.h"
#include "ui/report/reportprinting.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QToolBar>

#include <algorithm>
#include <optional>
#include <utility>

DocumentForm::~DocumentForm()
{
    // QWidget's own destructor takes the focus from a box of ours, whose focus-out signals
    // (editingFinished) would then reach the windows built on this one after their destructors
    // have run.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->blockSignals(true);
}

DocumentForm::DocumentForm(DocumentRecord *record, QWidget *parent)
    : QWidget(parent)
    , m_record(record)
    , m_toolBar(new QToolBar(this))
    , m_number(new QLineEdit(this))
{
    // The window takes ownership of the record, so the record is deleted with the window and lives
    // as long as every use of m_record here.
    m_record->setParent(this);
    // The record says it opened or closed before the window shows it, so the boxes are free
    // again before the window sets their states.
    connect(m_record, &DocumentRecord::loaded, this, &DocumentForm::holdInputWhileEmpty);
    setWindowTitle(record->kind().caption);
    // Once closeEvent accepts, the window is deleted, and the record goes with it.
    setAttribute(Qt::WA_DeleteOnClose);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_number->setMaxLength(16);
    // Every change of the text loads that number, and the text is handed to load() as it is. The
    // question is asked only for a non-empty text, so clearing the box always loads without
    // asking. Code elsewhere that sets the text without meaning a load blocks this signal.
    connect(m_number, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Another number would drop what the user entered here and did not save.
        if (!text.isEmpty() && m_record->hasUserEdits() && !askCloseUnsaved()) {
            // The signal is blocked so that putting the old number back does not re-enter this
            // handler and load it.
            const QSignalBlocker block(m_number);
            m_number->setText(m_record->number());
            return;
        }
        // load() runs before showRecord(), so the boxes show the record as it is after the load.
        m_record->load(text);
        showRecord();
    });
    // A save that had to draw another number (another till took this one) shows it in place.
    connect(m_record, &DocumentRecord::numberChanged, this, [this](const QString &number) {
        // The signal is blocked because the record already holds this number, and the textChanged
        // handler would load it again.
        const QSignalBlocker block(m_number);
        m_number->setText(number);
    });
}

bool DocumentForm::askCloseUnsaved()
{
    // Only an explicit Yes returns true; any other answer keeps the window open.
    return Messages::question(QStringLiteral("当前还没有保存，是否关闭当前窗口？"), QStringLiteral("提示"),
                              Messages::Buttons::YesNo, Messages::Icon::Information, Messages::Answer::No)
           == Messages::Answer::Yes;
}

bool DocumentForm::mayStartNewOverUnsaved() const
{
    // No question is asked when nothing could be lost. That covers no open document, a document
    // without lines, and one the user has not edited. A loaded document with lines that was never
    // touched therefore passes straight through.
    if (!m_record->isOpen() || m_record->lines().isEmpty() || !m_record->hasUserEdits())
        return true;
    return Messages::confirmLoss(QStringLiteral("当前还没有保存，是否新增单据？"), QStringLiteral("提示"));
}

QAction *DocumentForm::addToolButton(const QString &text, void (DocumentForm::*slot)())
{
    // The slot is called through the member pointer, so a virtual override in the derived window
    // runs. finishEditing() comes first, so a save or print sees a value still sitting in a cell
    // editor.
    QAction *a = ToolButtons::add(m_toolBar, this, text, [this, slot] {
        finishEditing();
        (this->*slot)();
    });
    // Actions are keyed by the full text with its mnemonic, so action() must be asked with the
    // same string, for example "保存[&S]".
    m_actions.insert(text, a);
    return a;
}

void DocumentForm::addStandardToolButtons()
{
    addToolButton(QStringLiteral("新增[&A]"), &DocumentForm::newDocument);
    addToolButton(QStringLiteral("保存[&S]"), &DocumentForm::saveDocument);
    addToolButton(QStringLiteral("删除[&D]"), &DocumentForm::deleteDocument);
    addToolButton(QStringLiteral("设计[&J]"), &DocumentForm::designDocument);
    addToolButton(QStringLiteral("打印[&P]"), &DocumentForm::printDocument);
    addExitButton();
}

QAction *DocumentForm::addExitButton()
{
    // This button is not entered in m_actions, so action() returns null for it, and it does not
    // call finishEditing() first.
    return ToolButtons::add(m_toolBar, this, QStringLiteral("退出[&E]"), [this] { closeWindow(); });
}

void DocumentForm::bindRemarkBox(QPlainTextEdit *box, int maxLength, std::function<void(const QString &)> store)
{
    // Each change reads the whole text. A cut text is written back with the box's signals blocked
    // so it does not re-enter, and the cursor goes to the end. For example, with maxLength 5,
    // pasting "abcdefg" leaves "abcde" in the box and passes "abcde" to store.
    connect(box, &QPlainTextEdit::textChanged, this, [box, maxLength, store = std::move(store)] {
        QString t = box->toPlainText();
        if (t.size() > maxLength) {
            t.truncate(maxLength);
            const QSignalBlocker block(box);
            box->setPlainText(t);
            box->moveCursor(QTextCursor::End);
        }
        store(t);
    });
}

QAction *DocumentForm::addFormKey(const QList<QKeySequence> &keys, std::function<void()> run,
                                  std::function<bool()> available)
{
    auto *a = new QAction(this);
    a->setShortcuts(keys);
    // With this context the key fires wherever the focus is inside this window, and not in another
    // window.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a);
    // `available` is tested again when the key fires; the same test in isFormKey() decides whether
    // the boxes give the key up.
    connect(a, &QAction::triggered, this, [this, run = std::move(run), available] {
        finishEditing();
        if (!available || available())
            run();
    });
    // The action is kept with its test so isFormKey() can match a pressed key against every form
    // key.
    m_formKeys.append({a, std::move(available)});
    return a;
}

void DocumentForm::useNewKey()
{
    addFormKey({QKeySequence(Qt::Key_F1)}, [this] { newDocument(); });
}

bool DocumentForm::isFormKey(const QKeyEvent *key) const
{
    // The key combination carries the key and its modifiers together, so Ctrl+Up matches only with
    // Ctrl held.
    const QKeySequence pressed(key->keyCombination());
    for (const FormKey &k : m_formKeys) {
        // A key whose available() says false is not claimed, so the focused box keeps it. For
        // example, Home stays with a line edit while the entry box is disabled.
        if (k.action->shortcuts().contains(pressed) && (!k.available || k.available()))
            return true;
    }
    return false;
}

void DocumentForm::newDocument()
{
    // The number box is set with its signal blocked, because the record already holds the new
    // document and the textChanged handler would load it again.
    if (m_record->newDocument()) {
        const QSignalBlocker block(m_number);
        m_number->setText(m_record->number());
        showRecord();
    }
}

void DocumentForm::saveDocument()
{
    // A refused save shows no message here; the derived window only moves the focus to the box the
    // refusal concerns.
    if (m_record->save())
        Messages::plain(QStringLiteral("保存成功！"), QStringLiteral("提示"));
    else
        focusRefusedBox();
}

void DocumentForm::deleteDocument()
{
    // With an empty number box, nothing is removed.
    if (m_number->text().isEmpty())
        return;
    if (m_record->remove()) {
        // The box is cleared with its signal blocked so the handler does not load an empty number.
        // showRecord() then shows the record as remove() left it.
        const QSignalBlocker block(m_number);
        m_number->clear();
        showRecord();
    }
}

void DocumentForm::designDocument()
{
    TGG_DJ::showForCode(m_record->dm().db(), m_record->kind().printCode, this);
}

void DocumentForm::printDocument()
{
    // The save always runs first. By default a failed save still prints what is on screen; only
    // windows that override printStopsOnFailedSave() stop here.
    if (!m_record->save() && printStopsOnFailedSave()) {
        focusRefusedBox();
        return;
    }
    printRecord(false);
}

void DocumentForm::printRecord(bool previewAlways)
{
    ReportData data;
    // The header and every line are copied into the report data before the withheld fields are
    // taken out.
    data.header = m_record->headerValues();
    for (int row = 0; row < m_record->lines().count(); ++row)
        data.lines.append(m_record->lines().line(row));
    // The template gets only what this user may see, whatever it names.
    data.withhold(Rights::withheldCostFields(m_record->dm()));
    // `error` collects either the company read failure or the print failure, and either one ends
    // in a single error box.
    QString error;
    try {
        // The company record is read afresh for every print.
        data.company = ReportData::companyRecord(m_record->dm().db());
    } catch (const DbError &e) {
        error = e.text();
    }
    const auto output = previewAlways ? PrintFormats::Output::Preview : PrintFormats::Output::BySettings;
    bool printed = false;
    // printWithCode() is not called when the company read has already failed; when it returns
    // false, it has filled `error`.
    if (!error.isEmpty()
        || !PrintFormats::printWithCode(m_record->dm().db(), m_record->kind().printCode, data, output, this, &error, &printed)) {
        Messages::error(error, QStringLiteral("提示"));
        return;
    }
    // A preview closed without printing sent nothing.
    if (printed)
        Messages::plain(QStringLiteral("打印成功"), QStringLiteral("提示"));
}

bool DocumentForm::closeWindow()
{
    // The frame asks this window first, so the unsaved-changes question is asked once.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        return sub->close();
    // Without an MDI frame the widget closes itself, which runs closeEvent().
    return close();
}

namespace {

// The property a box held by holdInputWhileEmpty() carries.
const char *const HeldWhileEmpty = "heldWhileEmpty";

bool insideItemView(QWidget *w, QWidget *window)
{
    // The walk goes up from w's parent to this window. It returns true when w sits inside a grid,
    // a spin box or another top-level window, whose inner widgets are never held on their own.
    for (QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (qobject_cast<QAbstractItemView *>(p) || qobject_cast<QAbstractSpinBox *>(p) || p->isWindow())
            return true;
    }
    return false;
}

// Whether `w` is a box that takes input now; null state when it is no box at all.
std::optional<bool> takesInput(QWidget *w)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return !e->isReadOnly();
    if (auto *s = qobject_cast<QAbstractSpinBox *>(w))
        return !s->isReadOnly();
    if (auto *t = qobject_cast<QPlainTextEdit *>(w))
        return !t->isReadOnly();
    if (auto *t = qobject_cast<QTextEdit *>(w))
        return !t->isReadOnly();
    // A combo box has no read-only state, so the held property stands in for it: a combo takes
    // input unless it is held.
    if (auto *c = qobject_cast<QComboBox *>(w))
        return !c->property(HeldWhileEmpty).toBool();
    return std::nullopt;
}

void setTakesInput(QWidget *w, bool takes)
{
    // The property is set on every widget, but only combo boxes read it back, through takesInput()
    // and heldCombo(). The other kinds are held by their read-only state.
    w->setProperty(HeldWhileEmpty, !takes);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setReadOnly(!takes);
    else if (auto *s = qobject_cast<QAbstractSpinBox *>(w))
        s->setReadOnly(!takes);
    else if (auto *t = qobject_cast<QPlainTextEdit *>(w))
        t->setReadOnly(!takes);
    else if (auto *t = qobject_cast<QTextEdit *>(w))
        t->setReadOnly(!takes);
    else if (auto *c = qobject_cast<QComboBox *>(w); c && c->lineEdit())
        c->lineEdit()->setReadOnly(!takes);
}

} // namespace

void DocumentForm::holdInputWhileEmpty()
{
    // Once a document is open, every held widget is released. The QPointer list skips widgets
    // deleted in the meantime.
    if (m_record->isOpen()) {
        for (const QPointer<QWidget> &w : std::as_const(m_held)) {
            if (w)
                setTakesInput(w, true);
        }
        m_held.clear();
        return;
    }
    for (QWidget *w : findChildren<QWidget *>()) {
        // The number box stays free, because typing a number is how a document opens. A widget
        // already held is skipped so it is not listed twice.
        if (w == m_number || insideItemView(w, this) || m_held.contains(w))
            continue;
        // The line edit of a combo box goes with its combo.
        if (qobject_cast<QComboBox *>(w->parentWidget()))
            continue;
        const std::optional<bool> takes = takesInput(w);
        // Boxes that are already read-only are never held. A box the window itself made read-only
        // therefore stays read-only when the others are freed.
        if (!takes || !*takes)
            continue;
        setTakesInput(w, false);
        if (auto *c = qobject_cast<QComboBox *>(w)) {
            // Both the combo and its line edit are filtered so that mouse, wheel and most keys can
            // be swallowed while it is held.
            c->installEventFilter(this);
            if (c->lineEdit())
                c->lineEdit()->installEventFilter(this);
        }
        m_held.append(w);
    }
}

void DocumentForm::showEvent(QShowEvent *event)
{
    // std::exchange returns the old flag, so holding and tab ordering each run on the first show
    // only.
    if (!std::exchange(m_heldOnce, true))
        holdInputWhileEmpty();
    QWidget::showEvent(event);
    if (!std::exchange(m_tabsOrdered, true))
        orderTabsByScreen();
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    // Placement happens once, and only when the window sits in an MDI frame.
    if (m_placed || !sub)
        return;
    m_placed = true;
    // The maximise hint is taken from the frame, whose flags decide the title bar buttons.
    if (!m_maximizable)
        sub->setWindowFlags(sub->windowFlags() & ~Qt::WindowMaximizeButtonHint);
    sub->move(0, 0);
    // fillMdiArea() wins over setMdiPlacement(). With neither, the frame keeps whatever size it
    // has.
    if (m_fillsArea && sub->mdiArea())
        sub->resize(sub->mdiArea()->viewport()->size() - QSize(6, 4));
    else if (m_mdiSize.isValid())
        sub->resize(m_mdiSize);
}

void DocumentForm::orderTabsByScreen()
{
    // The layout is activated first so the children have their geometry before their positions are
    // read.
    if (layout())
        layout()->activate();
    struct Stop
    {
        QWidget *widget;
        QRect rect;
    };
    QList<Stop> shown;
    QList<QWidget *> hidden;
    for (QWidget *w : findChildren<QWidget *>()) {
        // Widgets are skipped when they belong to another top-level window, cannot take Tab, or
        // hand their focus to a proxy.
        if (w->window() != window() || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
            continue;
        // The parts of a box, a grid or the tool bar go with it.
        bool part = false;
        for (QWidget *p = w->parentWidget(); p && p != this && !part; p = p->parentWidget())
            part = qobject_cast<QAbstractItemView *>(p) || qobject_cast<QAbstractSpinBox *>(p)
                   || qobject_cast<QComboBox *>(p) || qobject_cast<QToolBar *>(p);
        if (part)
            continue;
        // A hidden widget has no place on screen, so it goes after all shown ones, in the order it
        // was found.
        if (w->isVisibleTo(this))
            shown.append({w, QRect(w->mapTo(this, QPoint(0, 0)), w->size())});
        else
            hidden.append(w);
    }
    // A stable sort keeps findChildren() order for boxes with the same top edge.
    std::stable_sort(shown.begin(), shown.end(), [](const Stop &a, const Stop &b) { return a.rect.top() < b.rect.top(); });
    // A row holds what starts above the middle of its first box; a tall box (a remark) goes with
    // the row it starts in.
    QList<QWidget *> order;
    for (qsizetype first = 0; first < shown.size();) {
        const Stop &lead = shown.at(first);
        qsizetype end = first + 1;
        // For example, a first box at top 10 with height 20 takes every box that starts above 20
        // into its row; a box starting at 25 opens the next row.
        while (end < shown.size() && shown.at(end).rect.top() < lead.rect.top() + lead.rect.height() / 2)
            ++end;
        QList<Stop> row = shown.mid(first, end - first);
        std::stable_sort(row.begin(), row.end(), [](const Stop &a, const Stop &b) { return a.rect.left() < b.rect.left(); });
        for (const Stop &stop : std::as_const(row))
            order.append(stop.widget);
        first = end;
    }
    order += hidden;
    // setTabOrder() is chained pair by pair, so Tab follows the list from its first entry to its
    // last.
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order.at(i), order.at(i + 1));
}

void DocumentForm::closeEvent(QCloseEvent *event)
{
    // This tests isModified() rather than hasUserEdits(), so any change the record counts as
    // unsaved asks before closing.
    if (m_record->isModified() && !askCloseUnsaved()) {
        event->ignore();
        return;
    }
    event->accept();
}

QComboBox *DocumentForm::heldCombo(QObject *watched) const
{
    // The watched object may be the combo itself or its line edit. A combo is returned only when
    // it is both marked held and still in m_held, so a combo freed since then works normally.
    auto *c = qobject_cast<QComboBox *>(watched);
    if (!c) {
        if (auto *w = qobject_cast<QWidget *>(watched))
            c = qobject_cast<QComboBox *>(w->parentWidget());
    }
    return c && c->property(HeldWhileEmpty).toBool() && m_held.contains(c) ? c : nullptr;
}

bool DocumentForm::handlesEnter(QWidget *) const
{
    // By default Enter moves on from every watched widget.
    return false;
}

void DocumentForm::watchKeys(QWidget *w)
{
    w->installEventFilter(this);
}

bool DocumentForm::eventFilter(QObject *watched, QEvent *event)
{
    // The window sees its keys before its boxes do: a box must not keep Home or End.
    if (event->type() == QEvent::ShortcutOverride && isFormKey(static_cast<QKeyEvent *>(event))) {
        // Ignoring the ShortcutOverride hands the key to the window's shortcut instead of the box.
        event->ignore();
        return true;
    }
    if (auto *held = heldCombo(watched)) {
        // A held combo box neither opens nor changes its choice; Tab and Enter still move on.
        const QEvent::Type t = event->type();
        // Returning true swallows the event, so a click or the wheel never opens the list or
        // changes the choice.
        if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick || t == QEvent::Wheel)
            return true;
        if (t == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent *>(event)->key();
            if (k != Qt::Key_Tab && k != Qt::Key_Backtab && k != Qt::Key_Return && k != Qt::Key_Enter)
                return true;
            // The key is treated from here on as the combo's, so the handlesEnter() test below
            // sees the combo, not its line edit.
            watched = held;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *w = qobject_cast<QWidget *>(watched);
        // This fires only for Ctrl with the keypad's 0, and only in windows whose
        // opensStockDetail() says so.
        if (key->key() == Qt::Key_0 && (key->modifiers() & Qt::ControlModifier)
            && (key->modifiers() & Qt::KeypadModifier) && opensStockDetail()) {
            // The main window's "库存明细" button.
            if (MainMenuHost *host = MainMenuHost::instance())
                host->clickMenuItem(QStringLiteral("CD_KCMX"));
            return true;
        }
        // When the watched object is no widget, Enter passes on unchanged.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && w && !handlesEnter(w)) {
            // Enter moves on instead of typing a line break.
            focusNextChild();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
