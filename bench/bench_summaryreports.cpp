// The summary reports on the benchmark shop (a year of 200,000 sales with 1,000,000 lines,
// 20,000 return lines, 100,000 purchase lines): the sales ranking over the year and a re-ranking
// of its rows, the sales performance summary over the year and one handler's month of detail,
// and the purchase-sales-stock summary over the whole history.
#include "bench/support/benchshop.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "rules/reports/salesperformance.h"
#include "rules/reports/salesranking.h"
#include "rules/reports/stocksummary.h"

#include <benchmark/benchmark.h>

#include <QApplication>

namespace {

TDM_CS *dm = nullptr;
const QDate FirstDay(2026, 1, 1);
const QDate LastDay(2026, 12, 31);

void BM_SalesRankingYear(benchmark::State &state)
{
    int rows = 0;
    for (auto _ : state) {
        const SalesRanking::Result r = SalesRanking::run(dm->db(), FirstDay, LastDay);
        if (!r.ok) {
            state.SkipWithError(qPrintable(r.error));
            break;
        }
        rows = int(r.rows.size());
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_SalesRankingYear)->Unit(benchmark::kMillisecond);

void BM_SalesRankingMonth(benchmark::State &state)
{
    int rows = 0;
    for (auto _ : state) {
        const SalesRanking::Result r = SalesRanking::run(dm->db(), QDate(2026, 6, 1), QDate(2026, 6, 30));
        rows = int(r.rows.size());
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_SalesRankingMonth)->Unit(benchmark::kMillisecond);

// Choosing another ranking over the year's rows.
void BM_SalesReRankYear(benchmark::State &state)
{
    QVector<SalesRanking::Row> rows = SalesRanking::run(dm->db(), FirstDay, LastDay).rows;
    bool amount = false;
    for (auto _ : state) {
        amount = !amount;
        SalesRanking::rank(rows, amount ? SalesRanking::By::Amount : SalesRanking::By::Quantity);
    }
    state.counters["rows"] = rows.size();
}
BENCHMARK(BM_SalesReRankYear)->Unit(benchmark::kMillisecond);

void BM_SalesPerformanceYear(benchmark::State &state)
{
    int rows = 0;
    for (auto _ : state) {
        const SalesPerformance::Summary s = SalesPerformance::summarise(dm->db(), FirstDay, LastDay);
        if (!s.ok) {
            state.SkipWithError(qPrintable(s.error));
            break;
        }
        rows = int(s.rows.size());
    }
    state.counters["handlers"] = rows;
}
BENCHMARK(BM_SalesPerformanceYear)->Unit(benchmark::kMillisecond);

void BM_SalesPerformanceDetailMonth(benchmark::State &state)
{
    const QString handler = dm->db().scalar(QStringLiteral("select JBR from XSD_ZB where SH='T' limit 1")).toString();
    int rows = 0;
    for (auto _ : state) {
        const SalesPerformance::Detail d =
            SalesPerformance::detail(dm->db(), handler, QDate(2026, 6, 1), QDate(2026, 6, 30));
        if (!d.ok) {
            state.SkipWithError(qPrintable(d.error));
            break;
        }
        rows = int(d.rows.size());
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_SalesPerformanceDetailMonth)->Unit(benchmark::kMillisecond);

// The whole history: a range from the first day (nothing before it) and one from mid-year
// (half of it opening quantities); both read every line once.
void BM_StockSummaryFullHistory(benchmark::State &state)
{
    const QDate from = state.range(0) ? QDate(2026, 7, 1) : FirstDay;
    int shown = 0;
    for (auto _ : state) {
        StockSummary s;
        if (!s.run(dm->db(), from, LastDay)) {
            state.SkipWithError(qPrintable(s.error()));
            break;
        }
        shown = int(s.shownLines().size());
    }
    state.counters["shown"] = shown;
}
BENCHMARK(BM_StockSummaryFullHistory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One month: everything before it is opening quantities.
void BM_StockSummaryMonth(benchmark::State &state)
{
    int shown = 0;
    for (auto _ : state) {
        StockSummary s;
        if (!s.run(dm->db(), QDate(2026, 6, 1), QDate(2026, 6, 30))) {
            state.SkipWithError(qPrintable(s.error()));
            break;
        }
        shown = int(s.shownLines().size());
    }
    state.counters["shown"] = shown;
}
BENCHMARK(BM_StockSummaryMonth)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchShop shop;
    if (!shop.open(&argc, argv))
        return 1;
    dm = &shop.dm();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
