// The stocktake and the stock detail table on the benchmark shop (200,000 stock rows): "生 成"
// over every stock row, the detail table's list read and shown, and one keystroke of its filter.
#include "backoffice/documents/tkc_kcdtb.h"
#include "backoffice/documents/tpdd.h"
#include "bench/support/benchshop.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "rules/reports/reportmodel.h"
#include "rules/stock/stocktakedocument.h"
#include "tests/support/scriptedresponder.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

const QString Number = QStringLiteral("2026063085300001");

TDM_CS *dm = nullptr;

// One line per stock row, read in one joined query.
void BM_GenerateStocktake(benchmark::State &state)
{
    StocktakeDocument doc(*dm);
    ScriptedResponder responder;
    int lines = 0;
    for (auto _ : state) {
        doc.load(Number);
        lines = doc.generate(true);
        state.PauseTiming();
        doc.lines().clear();
        state.ResumeTiming();
    }
    state.counters["lines"] = lines;
}
BENCHMARK(BM_GenerateStocktake)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same on the stocktake window, whose grid and footer sums follow the lines.
void BM_GenerateStocktakeWindow(benchmark::State &state)
{
    ScriptedResponder responder;
    Tpdd form(*dm);
    form.show();
    form.zeroStockBox()->setChecked(true);
    for (auto _ : state) {
        form.numberBox()->setText(Number);
        form.generate();
        QApplication::processEvents();
        state.PauseTiming();
        form.document().lines().clear();
        form.document().setModified(false);
        form.numberBox()->clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GenerateStocktakeWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

// "汇总[&H]" with every category and every row: read, shown, counted and summed.
void BM_StockDetailList(benchmark::State &state)
{
    ScriptedResponder responder;
    TKC_KCDTB form(*dm);
    form.show();
    form.rangeBox()->setCurrentIndex(int(StockDetail::Range::All));
    for (auto _ : state) {
        form.HZ();
        QApplication::processEvents();
    }
    state.counters["rows"] = form.rows().table().rowCount();
}
BENCHMARK(BM_StockDetailList)->Unit(benchmark::kMillisecond)->Iterations(3);

// One character more in "过滤：" over the whole list.
void BM_StockDetailFilterKey(benchmark::State &state)
{
    ScriptedResponder responder;
    TKC_KCDTB form(*dm);
    form.show();
    form.rangeBox()->setCurrentIndex(int(StockDetail::Range::All));
    for (auto _ : state) {
        form.filterBox()->setText(QStringLiteral("00"));
        QApplication::processEvents();
        state.PauseTiming();
        form.filterBox()->clear();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StockDetailFilterKey)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchShop shop;
    if (!shop.open(&argc, argv))
        return 1;
    dm = &shop.dm();
    dm->CurrentUserCode = QStringLiteral("853");
    dm->CurrentUserName =
        dm->db().scalar(QStringLiteral("select MC from BM_YG where BM=?"), {dm->CurrentUserCode}).toString();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
