// The stock windows on the benchmark shop (200,000 goods, each with a minimum stock, and 200,000
// stock rows): the stock alarm, the expiry alarm over 30 days and the expired batches, the stock
// detail summary by each grouping, and the barcode label preview of 10,000 labels laid out from
// the starter template.
#include "bench/support/benchshop.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/report/printformats.h"
#include "rules/reports/labellist.h"
#include "rules/reports/stockalarms.h"

#include <benchmark/benchmark.h>

#include <QApplication>

namespace {

TDM_CS *dm = nullptr;

void BM_StockAlarm(benchmark::State &state)
{
    int lines = 0;
    for (auto _ : state) {
        const StockAlarm::Result r = StockAlarm::run(dm->db());
        if (!r.ok) {
            state.SkipWithError(qPrintable(r.error));
            break;
        }
        lines = int(r.lines.size());
    }
    state.counters["goods"] = dm->db().scalar(QStringLiteral("select count(*) from BM_SP")).toInt();
    state.counters["listed"] = lines;
}
BENCHMARK(BM_StockAlarm)->Unit(benchmark::kMillisecond);

// Arg 0: not yet expired within 30 days; 1: expired.
void BM_ExpiryAlarm(benchmark::State &state)
{
    int rows = 0;
    for (auto _ : state) {
        const ExpiryAlarm::Result r = ExpiryAlarm::run(dm->db(), Clock::today(), 30, state.range(0) != 0);
        if (!r.ok) {
            state.SkipWithError(qPrintable(r.error));
            break;
        }
        rows = int(r.rows.size());
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ExpiryAlarm)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StockDetailSummary(benchmark::State &state)
{
    const auto grouping = StockDetailSummary::Grouping(state.range(0));
    int groups = 0;
    for (auto _ : state) {
        const StockDetailSummary::Result r = StockDetailSummary::run(dm->db(), grouping);
        if (!r.ok) {
            state.SkipWithError(qPrintable(r.error));
            break;
        }
        groups = int(r.lines.size());
    }
    state.counters["groups"] = groups;
}
BENCHMARK(BM_StockDetailSummary)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// What the preview shows: 10,000 labels (500 lines of 20 copies) laid out into pages.
void BM_LabelPreview(benchmark::State &state)
{
    QVector<LabelLine> lines;
    for (const LabelList::Goods &g : LabelList::findGoods(dm->db(), QStringLiteral("A"))) {
        LabelLine l = LabelList::lineFor(dm->db(), g);
        l.copies = 20;
        lines << l;
        if (lines.size() == 500)
            break;
    }
    ReportData data;
    data.lines = LabelList::labels(QStringLiteral("853"), lines);
    const QString path = QStringLiteral(TALVORO_STARTER_TEMPLATES "/条形码打印格式.frf");
    int pages = 0;
    for (auto _ : state) {
        Report::RenderedReport report;
        QString error;
        if (!PrintFormats::layOut(path, data, &report, &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        pages = int(report.pages.size());
    }
    state.counters["labels"] = data.lines.size();
    state.counters["pages"] = pages;
}
BENCHMARK(BM_LabelPreview)->Unit(benchmark::kMillisecond);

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
