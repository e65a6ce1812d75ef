// The front counter's sale screen on the benchmark shop (200,000 goods and stock rows, 100,000
// members), shown offscreen and driven by keys as at the desk.
// From Enter in the entry box to the priced line painted: one iteration is one scan of a
// barcode typed in beforehand, to a member at a price level with a discount; a bill holds at most
// 50 lines, then the next one starts. Besides the mean, the counters give each scan's median and
// 99th percentile in milliseconds.
// The same scans as a scanner types them (each key 2 ms after the last by the window system's
// clock, then Enter) through the counter's scanner path: from the first key to the priced line
// painted, with the keyboard where the last scan left it (the entry box), or in the line grid
// before each scan (grid:1; the grid then repaints as it loses the keyboard).
// From the payment dialog's OK to the next bill painted, without printing: one iteration is one
// paid 10-line bill.
// The resident memory over 3,000 paid bills, and what each bill adds, with accessibility on and
// off.
// Enter in the empty entry box to the quick stock chooser painted over every stock row, and F2
// to the customer chooser painted over every member.
// The sales approved here change stock and members, so the screen works on a copy of the shop.
// QT_QPA_PLATFORM=xcb under an X server (xvfb-run, say) measures the paint on a real display.
#include "bench/support/benchshop.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/goodschoosers.h"
#include "core/goodslookup.h"
#include "core/messages.h"
#include "core/partnerchoosers.h"
#include "core/settings.h"
#include "core/ui/datagrid.h"
#include "core/ui/scannerinput.h"
#include "pos/tposxsd.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/ui/stampedkeys.h"
#include "ui/choosers/tposxzkh.h"
#include "ui/choosers/txspxxs.h"
#include "ui/payment/txsdjz.h"

#include <benchmark/benchmark.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int LinesPerSale = 50;
constexpr int LinesPerPaidSale = 10;

TDM_CS *dm = nullptr;
QWidget *owner = nullptr;
// Every 200th goods with one stock row.
QStringList barcodes;
QString memberCode; // a customer at 售价一 with a discount

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void putPercentiles(benchmark::State &state, std::vector<double> &ms)
{
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

std::unique_ptr<TPOSxsd> shownScreen()
{
    auto screen = std::make_unique<TPOSxsd>(*dm);
    screen->setAttribute(Qt::WA_DeleteOnClose, false);
    // Maximized as the counter shows it, also where no window manager does that.
    screen->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    screen->showMaximized();
    QApplication::setActiveWindow(screen.get());
    if (!QTest::qWaitForWindowExposed(screen.get()))
        std::fprintf(stderr, "bench_pos: the sale screen is not shown\n");
    return screen;
}

// F1 on the screen, leaving an unsaved bill, then the member by code.
void newMemberBill(TPOSxsd &screen, ScriptedResponder &responder)
{
    QApplication::setActiveWindow(&screen); // back from the payment dialog
    responder.enqueue(Messages::Answer::Yes);
    screen.newDocument();
    screen.takeNewMember(memberCode);
    screen.quickEntryBox()->setFocus();
    QCoreApplication::processEvents();
}

// One scan per iteration on a member's bill of at most LinesPerSale lines: `prepare` runs outside
// the timing with the barcode, `scan` from the start of the timing to the line's arrival.
void timeScans(benchmark::State &state, const std::function<void(TPOSxsd &, const QString &)> &prepare,
               const std::function<void(TPOSxsd &, const QString &)> &scan)
{
    ScriptedResponder responder;
    auto screen = shownScreen();
    std::vector<double> ms;
    qsizetype next = 0;
    newMemberBill(*screen, responder);
    for (auto _ : state) {
        state.PauseTiming();
        if (screen->document().lines().count() >= LinesPerSale)
            newMemberBill(*screen, responder);
        const int before = screen->document().lines().count();
        const QString code = barcodes.at(next++ % barcodes.size());
        prepare(*screen, code);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        scan(*screen, code);
        // Until the line is there (a scanned code goes to the entry box as the event loop goes on).
        while (screen->document().lines().count() == before && msSince(start) < 2000)
            QCoreApplication::processEvents();
        // The paint of the new line and the totals, flushed to the window system: sync() runs the
        // posted update requests (paint into the backing store, put it on the window), waits for
        // the X server to have handled every request so far, then delivers what came back.
        QGuiApplication::sync();
        ms.push_back(msSince(start));
        if (screen->document().lines().count() != before + 1) {
            state.SkipWithError(qPrintable(QStringLiteral("no line for a scan: %1").arg(responder.lastText())));
            break;
        }
    }
    putPercentiles(state, ms);
}

void BM_EnterToPricedLine(benchmark::State &state)
{
    timeScans(
        state, [](TPOSxsd &screen, const QString &code) { screen.quickEntryBox()->setText(code); },
        [](TPOSxsd &screen, const QString &) { QTest::keyClick(screen.quickEntryBox(), Qt::Key_Return); });
}
BENCHMARK(BM_EnterToPricedLine)->Iterations(2000)->Unit(benchmark::kMillisecond);

void BM_ScanToPricedLine(benchmark::State &state)
{
    StampedKeys keys;
    const bool fromGrid = state.range(0) != 0;
    timeScans(
        state,
        [fromGrid](TPOSxsd &screen, const QString &) {
            if (fromGrid)
                screen.grid()->view()->setFocus();
        },
        [&keys](TPOSxsd &, const QString &code) { keys.scan(code); });
}
BENCHMARK(BM_ScanToPricedLine)->ArgName("grid")->Arg(0)->Arg(1)->Iterations(2000)->Unit(benchmark::kMillisecond);

void BM_PaymentOkToNewBill(benchmark::State &state)
{
    ScriptedResponder responder;
    Settings::setValue(Settings::PrintAfterPayment, QStringLiteral("F"));
    Settings::setValue(Settings::OpenDrawerAfterSale, QStringLiteral("F"));
    if (!XSDJZ)
        TXSDJZ::create(*dm, owner);
    auto screen = shownScreen();
    std::vector<double> ms;
    qsizetype next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        newMemberBill(*screen, responder);
        for (int i = 0; i < LinesPerPaidSale; ++i) {
            QTest::keyClicks(screen->quickEntryBox(), barcodes.at(next++ % barcodes.size()));
            QTest::keyClick(screen->quickEntryBox(), Qt::Key_Return);
            // Typed at once, the keys are a scan: it reaches the bill as the event loop goes on.
            QCoreApplication::processEvents();
        }
        const QString number = screen->numberBox()->text();
        QTest::keyClick(screen->quickEntryBox(), Qt::Key_F5);
        QCoreApplication::processEvents();
        const bool shown = XSDJZ->isVisible();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (shown)
            XSDJZ->okButton()->click();
        QCoreApplication::processEvents(); // the paint of the empty bill
        ms.push_back(msSince(start));
        if (!shown || XSDJZ->isVisible() || screen->numberBox()->text() == number
            || !dm->db().exists(QStringLiteral("select 1 from XSD_ZB where ID=? and SH='T'"), {number})) {
            state.SkipWithError(qPrintable(QStringLiteral("bill %1 not paid: %2").arg(number, responder.lastText())));
            break;
        }
    }
    putPercentiles(state, ms);
}
BENCHMARK(BM_PaymentOkToNewBill)->Iterations(200)->Unit(benchmark::kMillisecond);

// The till's memory over a day's sales: state.range(0) paid 3-line bills, each a scan of three
// barcodes, F5 and OK, as at the desk. The counters give the resident memory after the first 100
// sales (everything made once is made by then) and after the last, and what each sale after the
// first 100 added, in kilobytes: flat is 0.
void BM_MemoryOverSales(benchmark::State &state)
{
    ScriptedResponder responder;
    Settings::setValue(Settings::PrintAfterPayment, QStringLiteral("F"));
    Settings::setValue(Settings::OpenDrawerAfterSale, QStringLiteral("F"));
    if (!XSDJZ)
        TXSDJZ::create(*dm, owner);
    // As on a desktop where a screen reader or the accessibility bus is on: every change to the
    // screen is told to it (and the interfaces it asks for are kept).
    QAccessible::setActive(state.range(1) != 0);
    auto screen = shownScreen();
    const int sales = int(state.range(0));
    constexpr int Settled = 100;
    qsizetype next = 0;
    for (auto _ : state) {
        double settled = 0;
        for (int sale = 0; sale < sales; ++sale) {
            if (sale == Settled)
                settled = statusMegabytes("VmRSS:");
            newMemberBill(*screen, responder);
            for (int i = 0; i < 3; ++i) {
                QTest::keyClicks(screen->quickEntryBox(), barcodes.at(next++ % barcodes.size()));
                QTest::keyClick(screen->quickEntryBox(), Qt::Key_Return);
                // Typed at once, the keys are a scan: it reaches the bill as the event loop goes on.
                QCoreApplication::processEvents();
            }
            QTest::keyClick(screen->quickEntryBox(), Qt::Key_F5);
            QCoreApplication::processEvents();
            if (!XSDJZ->isVisible()) {
                state.SkipWithError(qPrintable(QStringLiteral("no payment for sale %1: %2").arg(sale).arg(responder.lastText())));
                return;
            }
            XSDJZ->okButton()->click();
            QCoreApplication::processEvents();
            responder.clear(); // what the bench keeps of the messages, no part of the till
        }
        const double last = statusMegabytes("VmRSS:");
        state.counters["rss_after_100_mb"] = settled;
        state.counters["rss_at_end_mb"] = last;
        state.counters["kb_per_sale"] = (last - settled) * 1024 / (sales - Settled);
    }
    QAccessible::setActive(false);
}
BENCHMARK(BM_MemoryOverSales)
    ->ArgNames({"sales", "accessibility"})
    ->Args({3000, 1})
    ->Args({3000, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void BM_EmptyEntryToStockChooser(benchmark::State &state)
{
    ScriptedResponder responder;
    if (!xspxxs)
        Txspxxs::create(*dm, owner);
    auto screen = shownScreen();
    QLineEdit *box = screen->quickEntryBox();
    newMemberBill(*screen, responder);
    std::vector<double> ms;
    for (auto _ : state) {
        state.PauseTiming();
        xspxxs->hide();
        QApplication::setActiveWindow(screen.get());
        box->setFocus();
        box->clear();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        QTest::keyClick(box, Qt::Key_Return);
        QCoreApplication::processEvents(); // the chooser's paint
        ms.push_back(msSince(start));
        if (!xspxxs->isVisible() || xspxxs->list().count() == 0) {
            state.SkipWithError("no stock chooser for an empty entry");
            break;
        }
    }
    state.counters["rows_shown"] = xspxxs->list().count();
    xspxxs->hide();
    putPercentiles(state, ms);
}
BENCHMARK(BM_EmptyEntryToStockChooser)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_F2ToCustomerChooser(benchmark::State &state)
{
    ScriptedResponder responder;
    if (!posxzkh)
        Tposxzkh::create(*dm, owner);
    auto screen = shownScreen();
    newMemberBill(*screen, responder); // a screen without a bill takes no keys
    std::vector<double> ms;
    for (auto _ : state) {
        state.PauseTiming();
        QApplication::setActiveWindow(screen.get());
        screen->quickEntryBox()->setFocus();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        bool shown = false;
        // Runs inside the chooser's own event loop, once it is shown.
        QTimer::singleShot(0, [&] {
            QCoreApplication::processEvents(); // the chooser's paint
            ms.push_back(msSince(start));
            shown = posxzkh->isVisible() && posxzkh->list().count() > 0;
            posxzkh->reject();
        });
        QTest::keyClick(screen->quickEntryBox(), Qt::Key_F2);
        if (!shown) {
            state.SkipWithError("no customer chooser for F2");
            break;
        }
    }
    putPercentiles(state, ms);
}
BENCHMARK(BM_F2ToCustomerChooser)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Offscreen unless a platform is asked for: QT_QPA_PLATFORM=xcb under Xvfb measures the paint
    // as an X server gets it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As the counter's start-up does.
    ScannerInput::install();
    BenchShop shop;
    if (!shop.open(&argc, argv, BenchShop::File::Copy))
        return 1;
    dm = &shop.dm();
    if (!GoodsLookup::hasIndex(dm->db()))
        return BenchShop::fail(QStringLiteral("the benchmark shop has no goods lookup index"));
    dm->CurrentUserCode = QStringLiteral("853");
    dm->PriceDecimals = 2;
    QWidget ownerWidget;
    owner = &ownerWidget;

    for (const QSqlRecord &r : dm->db().rows(QStringLiteral(
             "select s.TXM from BM_SP s where s.rowid % 200 = 0 and length(s.TXM) = 13 "
             "and (select count(*) from KC_KCDTB k where k.SPBM = s.BM) = 1"))) {
        barcodes << r.value(0).toString();
    }
    if (barcodes.isEmpty())
        return BenchShop::fail(QStringLiteral("the benchmark shop has no goods with one stock row"));
    memberCode = dm->db()
                     .scalar(QStringLiteral("select BM from BM_KH where JG='售价一' and ZK < 1 order by BM limit 1"))
                     .toString();
    if (memberCode.isEmpty())
        return BenchShop::fail(QStringLiteral("the benchmark shop has no member at 售价一 with a discount"));

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
