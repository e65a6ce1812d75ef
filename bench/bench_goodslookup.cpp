// Finding goods by a scanned or typed text on the benchmark shop (200,000 goods, 200,000 stock
// rows). One iteration is one lookup of the next sample text; besides the mean time, the counters
// give each lookup's median and 99th percentile in milliseconds and the rows found per lookup.
#include "bench/support/benchshop.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/goodslookup.h"
#include "core/settings.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

TDM_CS *dm = nullptr;
// Every 200th goods: its barcode, its code and the first four of its pinyin initials, as typed.
QStringList barcodes;
// Filled together in main, so the same index in barcodes, codes and pinyins belongs to the same
// goods row.
QStringList codes;
QStringList pinyins;

using Lookup = std::function<QVector<QSqlRecord>(const QString &)>;

// Each lookup is timed on its own with steady_clock, cycling through texts; an empty result stops
// the benchmark with an error. For 2000 samples the median is ms[1000] and p99 is ms[min(1999,
// 1980)] = ms[1980]; rows is the mean found per lookup.
void timeLookups(benchmark::State &state, const QStringList &texts, const Lookup &lookup)
{
    std::vector<double> ms;
    double rows = 0;
    qsizetype next = 0;
    for (auto _ : state) {
        const QString &text = texts.at(next++ % texts.size());
        const auto start = std::chrono::steady_clock::now();
        const QVector<QSqlRecord> found = lookup(text);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        rows += double(found.size());
        if (found.isEmpty()) {
            state.SkipWithError(qPrintable(QStringLiteral("nothing found for %1").arg(text)));
            break;
        }
    }
    // A time is recorded before any break, so this only guards against zero iterations.
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["rows"] = rows / double(ms.size());
}

QVector<QSqlRecord> goods(const QString &text)
{
    return GoodsLookup::findGoods(dm->db(), text);
}

QVector<QSqlRecord> stock(const QString &text)
{
    return GoodsLookup::findStock(dm->db(), text, false);
}

// What the lookup costs without the index: the same LIKE over every goods.
QVector<QSqlRecord> goodsByPlainLike(const QString &text)
{
    // The leading % and upper() on each column keep SQLite from using an index, so each query
    // tests every goods row.
    const QString p = QLatin1Char('%') + text + QLatin1Char('%');
    return dm->db().rows(QStringLiteral("select * from BM_SP where upper(JP) like upper(?) or upper(BM) like upper(?) "
                                        "or upper(TXM) like upper(?) order by BM"),
                         {p, p, p});
}

// A fixed 2000 iterations gives enough samples for the median and 99th percentile.
void BM_GoodsByBarcode(benchmark::State &state) { timeLookups(state, barcodes, goods); }
BENCHMARK(BM_GoodsByBarcode)->Iterations(2000)->Unit(benchmark::kMillisecond);

void BM_GoodsByCode(benchmark::State &state) { timeLookups(state, codes, goods); }
BENCHMARK(BM_GoodsByCode)->Iterations(2000)->Unit(benchmark::kMillisecond);

void BM_GoodsByPinyin(benchmark::State &state) { timeLookups(state, pinyins, goods); }
BENCHMARK(BM_GoodsByPinyin)->Iterations(2000)->Unit(benchmark::kMillisecond);

void BM_StockByBarcode(benchmark::State &state) { timeLookups(state, barcodes, stock); }
BENCHMARK(BM_StockByBarcode)->Iterations(2000)->Unit(benchmark::kMillisecond);

void BM_StockByCode(benchmark::State &state) { timeLookups(state, codes, stock); }
BENCHMARK(BM_StockByCode)->Iterations(2000)->Unit(benchmark::kMillisecond);

void BM_StockByPinyin(benchmark::State &state) { timeLookups(state, pinyins, stock); }
BENCHMARK(BM_StockByPinyin)->Iterations(2000)->Unit(benchmark::kMillisecond);

void BM_GoodsByBarcodeWithoutIndex(benchmark::State &state) { timeLookups(state, barcodes, goodsByPlainLike); }
// Only 30 iterations, because each one scans every goods row.
BENCHMARK(BM_GoodsByBarcodeWithoutIndex)->Iterations(30)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BenchShop shop;
    if (!shop.open(&argc, argv))
        return 1;
    dm = &shop.dm();
    // Without the index the timed lookups would not measure the indexed path, so the run stops.
    if (!GoodsLookup::hasIndex(dm->db()))
        return BenchShop::fail(QStringLiteral("the benchmark shop has no goods lookup index"));

    // Takes every row whose rowid is a multiple of 200 as a sample.
    for (const QSqlRecord &r : dm->db().rows(QStringLiteral("select BM, TXM, JP from BM_SP where rowid % 200 = 0"))) {
        codes << r.value(0).toString();
        barcodes << r.value(1).toString();
        // Keeps only the first four initials, as a cashier would type them.
        pinyins << r.value(2).toString().left(4);
    }
    // An empty list would make timeLookups take a modulo by zero.
    if (codes.isEmpty())
        return BenchShop::fail(QStringLiteral("the benchmark shop has no goods"));

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
