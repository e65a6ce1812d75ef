// The goods master and the members editor on the benchmark shop: 200,000 goods, 100,000
// members and a year of documents (1,000,000 sales lines). Opening the lists, a keystroke in
// the filter box, the goods delete guard and the member counts.
#include "backoffice/masterdata/tbm_kh.h"
#include "backoffice/masterdata/tformsp.h"
#include "bench/support/benchdb.h"
#include "bench/support/benchshop.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/ui/datagrid.h"
#include "rules/masterdata/goodstable.h"
#include "rules/masterdata/membertable.h"
#include "tests/support/scriptedresponder.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

TDM_CS *dm = nullptr;
QString usedGoods;   // on sales lines
QString unusedGoods; // on no line: every table is asked


// The root of the tree lists every goods row; the window is shown and painted. Untimed after
// that: rest_ms, reading the rows not read yet at once (as the filter does); shown_MB and
// held_MB, what the window holds over the process before it when shown and with every row.
void BM_GoodsListShown(benchmark::State &state)
{
    ScriptedResponder boxes;
    const double before = statusMegabytes("VmRSS:");
    double shown = 0;
    double held = 0;
    double rest = 0;
    for (auto _ : state) {
        auto w = std::make_unique<TFormSP>(*dm);
        w->resize(1200, 700);
        w->show();
        QApplication::processEvents();
        state.PauseTiming();
        // The pages a window freed stay with the process: the first window tells.
        if (shown == 0)
            shown = statusMegabytes("VmRSS:") - before;
        QElapsedTimer clock;
        clock.start();
        w->goods().readRest();
        rest = std::max(rest, double(clock.elapsed()));
        if (w->goods().rowCount() < 200000 || w->countBox()->text() != QString::number(w->goods().rowCount()))
            state.SkipWithError("the list is short");
        held = std::max(held, statusMegabytes("VmRSS:") - before);
        w.reset();
        state.ResumeTiming();
    }
    state.counters["rest_ms"] = rest;
    state.counters["shown_MB"] = shown;
    state.counters["held_MB"] = held;
    state.counters["peak_MB"] = statusMegabytes("VmHWM:");
}
BENCHMARK(BM_GoodsListShown)->Unit(benchmark::kMillisecond)->Iterations(3);

// What is typed into the goods filter: a name, a barcode, pinyin initials, and a text no goods
// holds (every column of every row is read).
const QStringList FilterTexts{QStringLiteral("可口"), QStringLiteral("6901"), QStringLiteral("KK"), QStringLiteral("zq")};

// One keystroke in the filter box over the 200,000 goods: the text typed, then taken back.
void BM_GoodsFilterKeystroke(benchmark::State &state)
{
    ScriptedResponder boxes;
    TFormSP w(*dm);
    w.resize(1200, 700);
    w.show();
    QApplication::processEvents();
    w.goods().readRest();
    if (w.goods().rowCount() < 200000)
        state.SkipWithError("the list is short");
    const QString text = FilterTexts.at(state.range(0));
    for (auto _ : state) {
        w.filterBox()->setText(text);
        QApplication::processEvents();
        benchmark::DoNotOptimize(w.grid()->gridModel()->rowCount());
        state.PauseTiming();
        w.filterBox()->clear();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GoodsFilterKeystroke)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The guard's test as a delete runs it: inside the write transaction (rolled back here).
void BM_GoodsDeleteGuard(benchmark::State &state)
{
    const QString code = state.range(0) ? usedGoods : unusedGoods;
    for (auto _ : state) {
        Transaction t(dm->db());
        benchmark::DoNotOptimize(GoodsTable::usageRefusal(dm->db(), code));
    }
}
BENCHMARK(BM_GoodsDeleteGuard)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MembersListShown(benchmark::State &state)
{
    ScriptedResponder boxes;
    for (auto _ : state) {
        auto w = std::make_unique<TBM_KH>(*dm);
        w->resize(1200, 700);
        w->show();
        QApplication::processEvents();
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MembersListShown)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MemberCounts(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(MemberTable::counts(dm->db()));
}
BENCHMARK(BM_MemberCounts)->Unit(benchmark::kMillisecond);

int fail(const QString &text)
{
    std::fprintf(stderr, "bench_masterdata: %s\n", qPrintable(text));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    const QString path = BenchDatabase::defaultPath();
    QString error;
    if (!BenchDatabase::ensure(path, BenchDbSize(), &error))
        return fail(error);
    QTemporaryDir home;
    Paths::setProgramFolder(home.path());
    Settings::setValue(Settings::UseDatabasePath, QStringLiteral("T"));
    Settings::setValue(Settings::DatabasePath, path);
    Clock::set(QDateTime(QDate(2026, 6, 30), QTime(10, 30)));
    auto module = std::make_unique<TDM_CS>();
    dm = module.get();
    if (!dm->openMainDatabase(&error))
        return fail(error);
    dm->CurrentUserCode = QStringLiteral("853");
    dm->PriceFormat = QStringLiteral("#0.00");

    usedGoods = dm->db().scalar(QStringLiteral("select SPBM from XSD_MX limit 1")).toString();
    unusedGoods = dm->db()
                      .scalar(QStringLiteral("select BM from BM_SP s where not exists (select 1 from XSD_MX m where "
                                             "m.SPBM=s.BM) and not exists (select 1 from RKD_MX m where m.SPBM=s.BM) "
                                             "order by BM desc limit 1"))
                      .toString();
    if (usedGoods.isEmpty() || unusedGoods.isEmpty())
        return fail(QStringLiteral("the benchmark shop lacks used or unused goods"));

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
