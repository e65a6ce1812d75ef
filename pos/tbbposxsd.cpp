/*
 * Day-query windows of the counter on the report form. The window stays on top, closes on Esc and
 * watches keys on the grid's views so Enter opens the current row. The first show centres it and
 * runs the report; showRecall switches to the unapproved-bill recall and runs again.
 */
#include "pos/tbbposxsd.h"

#include "rules/documents/documentrecord.h"
#include "rules/reports/documentqueries.h"
#include "ui/documents/documentform.h"

#include "core/ui/datagrid.h"
#include "core/ui/keyboardrules.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QTableView>
#include <QLineEdit>
#include <QScreen>

namespace {

const QString RecallCaption = QStringLiteral("提单窗口");
const QString Unapproved = QStringLiteral("未审核");

} // namespace

PosDayQuery::PosDayQuery(TDM_CS &dm, ReportDefinition definition, DocumentForm *screen, AfterLoad afterLoad)
    : ReportForm(dm, std::move(definition), screen)
    , m_screen(screen)
    , m_afterLoad(afterLoad)
{
    // There is no maximize button; staying on top keeps the window above the sale screen it
    // serves.
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    resize(776, 482);
    KeyboardRules::closeOnEscape(this);
    // The frozen view may be absent; filtering both views lets Enter work whichever part of the
    // grid has focus.
    for (QTableView *view : {grid()->view(), grid()->frozenView()}) {
        if (view)
            view->installEventFilter(this);
    }
}

bool PosDayQuery::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on the list is the double-click of the keyboard.
    if (event->type() == QEvent::KeyPress && (watched == grid()->view() || watched == grid()->frozenView())) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad flag is masked out so the keypad's Enter counts too; Enter with Shift, Ctrl
        // or Alt goes on to the base filter.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            openCurrentDocument();
            return true;
        }
    }
    return ReportForm::eventFilter(watched, event);
}

PosDayQuery *PosDayQuery::daySales(TDM_CS &dm, DocumentForm *screen)
{
    auto *w = new PosDayQuery(dm, CounterQueries::daySales(), screen, AfterLoad::Close);
    w->setObjectName(QStringLiteral("Tbbposxsd"));
    return w;
}

PosDayQuery *PosDayQuery::dayLines(TDM_CS &dm, DocumentForm *screen)
{
    auto *w = new PosDayQuery(dm, CounterQueries::dayLines(), screen, AfterLoad::StayOpen);
    w->setObjectName(QStringLiteral("Tbbposxsdmx"));
    return w;
}

void PosDayQuery::showEvent(QShowEvent *event)
{
    ReportForm::showEvent(event);
    // Later shows keep the window's place and its last results.
    if (m_ran)
        return;
    m_ran = true;
    // For example, an available area centred at (960, 520) and the 776x482 rect centred at (387,
    // 240) move the window to (573, 280).
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    runReport();
}

void PosDayQuery::showRecall()
{
    show();
    criteriaPanel()->hide();
    setWindowTitle(RecallCaption);
    if (QComboBox *audit = criterionBox(0))
        audit->setCurrentIndex(audit->findText(Unapproved));
    // The recall lists every unapproved bill: a debt choice left from the plain query, now
    // hidden, would hide some.
    if (QComboBox *debt = criterionBox(1))
        debt->setCurrentIndex(0);
    // Nothing here clears the flag once set; inRecallMode reports it.
    m_recall = true;
    runReport();
    raise();
    activateWindow();
}

void PosDayQuery::openDocument(const QString &number)
{
    // An empty list: the screen keeps its bill and the window stays.
    if (number.isEmpty())
        return;
    // Setting the number makes the screen load that bill; when the cashier keeps the unsaved bill
    // the record keeps its old number and the window stays.
    m_screen->numberBox()->setText(number);
    // Kept open when the cashier chose to keep the unsaved bill.
    if (m_afterLoad == AfterLoad::Close && m_screen->record().number() == number)
        closeWindow();
}
