/*
 * Sweeps the counter's windows for two things: boxes a screen reader can name, and a fit on the
 * smallest till display. The login dialog, the seven run-wide dialogs, and each screen the
 * launcher opens are checked for named boxes, and the dialogs must also close on Esc. doesNotFit
 * does the geometry work: it compares a window's minimum needs with the room, shows the window,
 * then inspects each visible control, caption and grid inside it. Each test gathers every problem,
 * message-box texts included, into one list and fails once with all of them. The clock is pinned
 * before each test and reset after it.
 */
#include "core/clock.h"
#include "core/ui/appstartup.h"
#include "core/ui/datagrid.h"
#include "pos/tbbposxsd.h"
#include "pos/tpos_form1.h"
#include "pos/tposxsd.h"
#include "pos/tposxtd.h"
#include "pos/tposdl.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "tests/support/ui/windowsweep.h"
#include "ui/choosers/tposxzkh.h"
#include "ui/choosers/txspx.h"
#include "ui/choosers/txspxxs.h"
#include "ui/choosers/txzsp.h"
#include "ui/choosers/txzsp_xs.h"
#include "ui/members/ttjkh.h"
#include "ui/payment/txsdjz.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QPointer>
#include <QTest>

namespace {

// The smallest display a till has, less a window manager's title bar and borders.
const QSize Display(1024, 768);
// The room left is Display less Frame, 1016×730.
const QSize Frame(8, 38);

// Gives class, object name and, for buttons, the text, e.g. QPushButton ok "OK"; other widgets get
// empty quotes.
QString named(const QWidget *w)
{
    QString text;
    if (const auto *b = qobject_cast<const QAbstractButton *>(w))
        text = b->text();
    return QStringLiteral("%1 %2 \"%3\"").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text);
}

// Walks up to the window only; controls inside a scroll area may sit past its viewport on purpose,
// so the cut-off check skips them.
bool insideScrollArea(const QWidget *w, const QWidget *window)
{
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea *>(p))
            return true;
    }
    return false;
}

// What of `window` a display of the till's size cannot show: the window wider or taller than the
// display, or a button, box or list cut off or squeezed below its smallest size once the window
// takes the room it has (a screen the whole display, a dialog its own size).
QStringList doesNotFit(QWidget *window, bool fillsDisplay)
{
    const QSize room = Display - Frame;
    QStringList problems;
    const QString title = window->windowTitle();
    // Need starts as the larger of the set minimum and the size hint. It then grows to the
    // layout's total minimum, and a height-for-width layout is asked for its height at the room's
    // width. A need of 900×760, for example, is reported against 1016×730.
    QSize need = window->minimumSize().expandedTo(window->minimumSizeHint());
    if (QLayout *l = window->layout()) {
        need = need.expandedTo(l->totalMinimumSize());
        if (l->hasHeightForWidth())
            need.setHeight(qMax(need.height(), l->totalHeightForWidth(room.width())));
    }
    if (need.width() > room.width() || need.height() > room.height())
        problems << QStringLiteral("%1 needs %2×%3").arg(title).arg(need.width()).arg(need.height());
    // Screens are resized to the whole room; dialogs keep the size they choose.
    if (fillsDisplay)
        window->resize(room);
    window->show();
    // A short wait lets the layout settle before any geometry is read.
    QTest::qWait(20);
    if (window->width() > room.width() || window->height() > room.height())
        problems << QStringLiteral("%1 is %2×%3").arg(title).arg(window->width()).arg(window->height());
    const QRect shown = window->rect();
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // Skips widgets that belong to a child window, since that window is checked on its own,
        // and skips widgets inside scroll areas.
        if (!w->isVisible() || w->window() != window || insideScrollArea(w, window))
            continue;
        // Only buttons, line edits, combo boxes, spin boxes and item views are checked; containers
        // and labels are passed over here.
        const bool button = qobject_cast<QAbstractButton *>(w);
        if (!button && !qobject_cast<QLineEdit *>(w) && !qobject_cast<QComboBox *>(w) && !qobject_cast<QAbstractSpinBox *>(w)
            && !qobject_cast<QAbstractItemView *>(w))
            continue;
        // The rectangle in window coordinates must lie wholly inside the window. A fixed-width
        // button, whose minimum equals its maximum, is never called squeezed. Any other button is
        // squeezed when it is narrower than the smaller of its minimum hint and its size hint.
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        if (!shown.contains(r))
            problems << QStringLiteral("%1: %2 is cut off").arg(title, named(w));
        else if (button && w->minimumWidth() != w->maximumWidth()
                 && w->width() < qMin(w->minimumSizeHint().width(), w->sizeHint().width()))
            problems << QStringLiteral("%1: %2 is squeezed to %3 px").arg(title, named(w)).arg(w->width());
    }
    // A caption narrower or lower than its text shows half of it.
    for (QLabel *label : window->findChildren<QLabel *>()) {
        // Wrapping labels and picture labels are skipped, as a one-line text measure says nothing
        // about them.
        if (!label->isVisible() || label->window() != window || label->text().trimmed().isEmpty() || label->wordWrap()
            || !label->pixmap().isNull())
            continue;
        // TextShowMnemonic measures the text as drawn, without counting the ampersand of a
        // shortcut.
        const QSize text = label->fontMetrics().size(Qt::TextShowMnemonic, label->text());
        if (label->contentsRect().width() < text.width() || label->contentsRect().height() < text.height())
            problems << QStringLiteral("%1: the caption \"%2\" is cut to %3×%4").arg(title, label->text())
                            .arg(label->contentsRect().width()).arg(label->contentsRect().height());
    }
    // Columns beyond a grid's right edge are a scroll away.
    for (DataGrid *grid : window->findChildren<DataGrid *>()) {
        QTableView *view = grid->view();
        // Only grids whose columns are wider than their viewport need a way to scroll.
        if (!grid->isVisible() || view->horizontalHeader()->length() <= view->viewport()->width())
            continue;
        bool scrolls = false;
        // Any visible horizontal bar with a maximum above zero means the hidden columns can be
        // reached.
        for (const QScrollBar *bar : grid->findChildren<QScrollBar *>())
            scrolls = scrolls || (bar->orientation() == Qt::Horizontal && bar->isVisible() && bar->maximum() > 0);
        if (!scrolls)
            problems << QStringLiteral("%1: the grid's last columns cannot be reached").arg(title);
    }
    return problems;
}

} // namespace

class TestPosSweep : public QObject
{
    Q_OBJECT
private slots:
    // The keys every box shares, as the program installs them at start.
    void initTestCase() { AppStartup::prepare(); }
    // Every test sees the same date; cleanup clears it so no pinned time leaks into later tests.
    void init() { Clock::set(QDateTime(QDate(2026, 3, 14), QTime(9, 41))); }
    void cleanup() { Clock::set(QDateTime()); }

    void loginBoxesAreNamed()
    {
        TestHome home;
        ScriptedResponder boxes;
        Tposdl login(home.dm());
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        const QStringList offenders = WindowSweep::unlabelledBoxes(&login);
        QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
        login.reject();
        // Neither showing nor rejecting the login dialog may raise a message.
        QVERIFY(boxes.messages().isEmpty());
    }

    // The counter's run-wide dialogs (choosers, payment, add member) name their boxes.
    void runWideDialogsNameTheirBoxes()
    {
        TestHome home;
        home.loginAs(QStringLiteral("853"));
        TDM_CS &dm = home.dm();
        TPOS_Form1 launcher(dm);
        TXZSP::create(dm, &launcher);
        Txspx::create(dm, &launcher);
        Txspxxs::create(dm, &launcher);
        TXZSP_XS::create(dm, &launcher);
        Tposxzkh::create(dm, &launcher);
        TXSDJZ::create(dm, &launcher);
        TTJKH::create(dm, [] {}, &launcher);
        ScriptedResponder boxes;
        QStringList problems;
        int swept = 0;
        // Only direct children that are windows are swept, which are the seven dialogs created
        // above; the count at the end must change with them.
        for (QWidget *dialog : launcher.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!dialog->isWindow())
                continue;
            ++swept;
            dialog->show();
            QTest::qWait(20);
            problems << WindowSweep::unlabelledBoxes(dialog);
            // Opened and left untouched, it closes on Esc.
            QApplication::setActiveWindow(dialog);
            QWidget *focused = QApplication::focusWidget();
            // Esc goes to the focused widget when it lies in the dialog, otherwise to the dialog
            // itself.
            QTest::keyClick(focused && dialog->isAncestorOf(focused) ? focused : dialog, Qt::Key_Escape);
            QTest::qWait(20);
            if (dialog->isVisible())
                problems << QStringLiteral("Esc leaves it open: ") + dialog->windowTitle();
            dialog->hide();
        }
        QCOMPARE(swept, 7);
        problems << boxes.texts();
        QVERIFY2(problems.isEmpty(), qPrintable(QLatin1Char('\n') + problems.join(QLatin1Char('\n'))));
    }

    // A till with the smallest display shows both screens and every dialog they open whole.
    void everyWindowFitsASmallDisplay()
    {
        TestHome home;
        home.loginAs(QStringLiteral("853"));
        TDM_CS &dm = home.dm();
        auto launcher = std::make_unique<TPOS_Form1>(dm);
        TXZSP::create(dm, launcher.get());
        Txspx::create(dm, launcher.get());
        Txspxxs::create(dm, launcher.get());
        TXZSP_XS::create(dm, launcher.get());
        Tposxzkh::create(dm, launcher.get());
        TXSDJZ::create(dm, launcher.get());
        TTJKH::create(dm, [] {}, launcher.get());
        ScriptedResponder boxes;
        QStringList problems;
        auto sale = std::make_unique<TPOSxsd>(dm);
        auto returns = std::make_unique<Tposxtd>(dm);
        for (QWidget *screen : std::initializer_list<QWidget *>{sale.get(), returns.get()}) {
            // The unique_ptr owns the screen, so it must not delete itself if something closes it
            // during the checks.
            screen->setAttribute(Qt::WA_DeleteOnClose, false);
            problems << doesNotFit(screen, true);
            // The amounts show without a scroll.
            for (const QString &hidden : WindowSweep::columnsOutOfSight(screen->findChild<DataGrid *>(), {"SL", "JE"}))
                problems << screen->windowTitle() + QStringLiteral(": ") + hidden;
            // Tab traps are looked for both among the screen's boxes and inside its grid.
            problems << WindowSweep::tabTraps(screen) << WindowSweep::gridTabTraps(screen);
        }
        sale->newDocument();
        returns->newDocument();
        // The return is approved by its button alone.
        QCOMPARE(returns->approveButton()->text(), QStringLiteral("审核通过"));
        // An empty shortcut means approval needs the button itself.
        QVERIFY(returns->approveButton()->shortcut().isEmpty());
        int dialogs = 0;
        for (QWidget *dialog : launcher->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!dialog->isWindow())
                continue;
            ++dialogs;
            // Dialogs are measured at their own size and hidden again before the next one is
            // shown.
            problems << doesNotFit(dialog, false);
            dialog->hide();
        }
        QCOMPARE(dialogs, 7);
        // Both day queries are parented to the sale screen and closed once measured.
        for (PosDayQuery *query : {PosDayQuery::daySales(dm, sale.get()), PosDayQuery::dayLines(dm, sale.get())}) {
            problems << doesNotFit(query, false);
            query->close();
        }
        problems << boxes.texts();
        QVERIFY2(problems.isEmpty(), qPrintable(QLatin1Char('\n') + problems.join(QLatin1Char('\n'))));
    }

    // The launcher and each of its screens open and close again without a message, a window left
    // behind or a box a screen reader cannot name.
    void screensOpenAndClose_data()
    {
        QTest::addColumn<int>("screen");
        QTest::newRow("launcher") << -1;
        QTest::newRow("sale") << 0;
        QTest::newRow("return") << 1;
    }
    void screensOpenAndClose()
    {
        QFETCH(int, screen);
        TestHome home;
        home.loginAs(QStringLiteral("853"));
        TDM_CS &dm = home.dm();
        auto launcher = std::make_unique<TPOS_Form1>(dm);
        TXZSP::create(dm, launcher.get());
        Txspx::create(dm, launcher.get());
        Txspxxs::create(dm, launcher.get());
        TXZSP_XS::create(dm, launcher.get());
        Tposxzkh::create(dm, launcher.get());
        TXSDJZ::create(dm, launcher.get());
        TTJKH::create(dm, [] {}, launcher.get());
        ScriptedResponder boxes;
        launcher->show();
        QVERIFY(QTest::qWaitForWindowExposed(launcher.get()));
        // A QPointer turns null if the window is deleted when it closes, which the check after
        // closing relies on.
        QPointer<QWidget> opened = launcher.get();
        if (screen == 0) {
            launcher->openSale();
            opened = launcher->saleScreen();
        } else if (screen == 1) {
            launcher->openReturn();
            opened = launcher->returnScreen();
        }
        QVERIFY(opened && opened->isVisible());
        QTest::qWait(100);
        QStringList problems = WindowSweep::unlabelledBoxes(opened) + WindowSweep::misreadGrids(opened);
        if (!boxes.messages().isEmpty())
            problems << QStringLiteral("messages at opening: ") + boxes.texts().join(QStringLiteral(" | "));
        opened->close();
        QTest::qWait(50);
        // Runs pending deferred deletes so windows that delete themselves on close are gone before
        // the visible windows are listed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Runs only when a screen was opened and still exists; then only the launcher may remain
        // visible.
        if (opened && launcher.get() != opened) {
            for (QWidget *w : WindowSweep::visibleWindows()) {
                if (w != launcher.get())
                    problems << QStringLiteral("left visible: ") + w->windowTitle();
            }
        }
        launcher->close();
        // Destroying the launcher takes its dialogs with it, so nothing visible may be left after.
        launcher.reset();
        for (QWidget *w : WindowSweep::visibleWindows())
            problems << QStringLiteral("left visible after the launcher: ") + w->windowTitle();
        QVERIFY2(problems.isEmpty(), qPrintable(QLatin1Char('\n') + problems.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestPosSweep)
#include "tst_possweep.moc"
