// The document and line queries on the benchmark shop (a year of 200,000 sales with 1,000,000
// lines): a one-day run, the whole year's sales, a quick-filter keystroke over them, and the
// year's sales lines with the memory they hold. Most runs are what the window does before it
// paints (the statement, the rows read into memory, the grid's model over them and the footer
// sums); the *Window ones are the report window itself, offscreen and painted. Run one alone for
// the peak memory of that query:
//   bench_reports --benchmark_filter=SalesLinesYear/
#include "bench/support/benchshop.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/gridmodel.h"
#include "core/rowreader.h"
#include "core/settings.h"
#include "core/ui/datebox.h"
#include "rules/reports/documentqueries.h"
#include "rules/reports/reportmodel.h"
#include "ui/reports/reportform.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QFile>

#include <cstdio>
#include <memory>

namespace {

TDM_CS *dm = nullptr;
const QDate FirstDay(2026, 1, 1);
const QDate LastDay(2026, 12, 31);


// What the window holds after a run: the rows, the grid's model over them and the sums.
struct Shown
{
    ReportModel rows;
    DataGridModel grid;
    double sums = 0;

    explicit Shown(const ReportDefinition &d)
    {
        grid.setSourceModel(&rows);
        grid.setColumns(d.columns);
    }
    void show(const ReportDefinition &d, const ReportResult &result)
    {
        rows.setTable(result.table);
        sumUp(d);
    }
    void sumUp(const ReportDefinition &d)
    {
        sums = 0;
        for (const GridColumn &c : d.columns)
            if (c.footer == FooterKind::Sum)
                sums += rows.sum(c.field);
        benchmark::DoNotOptimize(grid.rowCount());
    }
};

bool run(benchmark::State &state, const ReportDefinition &d, const QDate &from, const QDate &to, Shown &shown)
{
    const ReportResult result = d.run(dm->db(), from, to);
    if (!result.ok) {
        state.SkipWithError(qPrintable(result.error));
        return false;
    }
    shown.show(d, result);
    return true;
}

void BM_SalesQueryOneDay(benchmark::State &state)
{
    const ReportDefinition &d = *DocumentQueries::find(QStringLiteral("bbxsd"));
    Shown shown(d);
    for (auto _ : state)
        if (!run(state, d, QDate(2026, 6, 30), QDate(2026, 6, 30), shown))
            break;
    state.counters["rows"] = shown.rows.rowCount();
}
BENCHMARK(BM_SalesQueryOneDay)->Unit(benchmark::kMillisecond);

void BM_SalesQueryYear(benchmark::State &state)
{
    const ReportDefinition &d = *DocumentQueries::find(QStringLiteral("bbxsd"));
    Shown shown(d);
    for (auto _ : state)
        if (!run(state, d, FirstDay, LastDay, shown))
            break;
    state.counters["rows"] = shown.rows.rowCount();
}
BENCHMARK(BM_SalesQueryYear)->Unit(benchmark::kMillisecond);

// One keystroke in the quick filter over the year's sales: a customer's surname, then the text
// cleared again; the sums follow the rows shown.
void BM_SalesQueryFilterKeystroke(benchmark::State &state)
{
    const ReportDefinition &d = *DocumentQueries::find(QStringLiteral("bbxsd"));
    Shown shown(d);
    if (!run(state, d, FirstDay, LastDay, shown))
        return;
    const QStringList fields = d.filterFields();
    int matched = 0;
    bool typed = false;
    for (auto _ : state) {
        typed = !typed;
        shown.rows.setFilter(typed ? QStringLiteral("冯") : QString(), fields);
        shown.sumUp(d);
        if (typed)
            matched = shown.rows.rowCount();
    }
    state.counters["matched"] = matched;
}
BENCHMARK(BM_SalesQueryFilterKeystroke)->Unit(benchmark::kMillisecond);

void BM_SalesLinesYear(benchmark::State &state)
{
    const ReportDefinition &d = *LineQueries::find(QStringLiteral("bbxsdmx"));
    const double before = statusMegabytes("VmRSS:");
    double held = 0;
    int rows = 0;
    for (auto _ : state) {
        Shown shown(d);
        if (!run(state, d, FirstDay, LastDay, shown))
            break;
        rows = shown.rows.rowCount();
        held = statusMegabytes("VmRSS:") - before;
    }
    state.counters["rows"] = rows;
    state.counters["held_MB"] = held;
    state.counters["peak_MB"] = statusMegabytes("VmHWM:");
}
BENCHMARK(BM_SalesLinesYear)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same year's statement stepped with every cell taken and nothing kept: what the database
// itself takes, against which BM_SalesLinesYear's holding of the rows is measured.
void BM_SalesLinesYearStatementOnly(benchmark::State &state)
{
    const ReportDefinition &d = *LineQueries::find(QStringLiteral("bbxsdmx"));
    int rows = 0;
    for (auto _ : state) {
        const ReportQuery q = d.query(dm->db(), FirstDay, LastDay);
        rows = 0;
        qsizetype bytes = 0;
        try {
            ReadSnapshot snapshot(dm->db());
            RowReader::read(
                dm->db(), q.sql(), q.values(), [](const QVector<RowReader::Column> &) {},
                [&](const RowReader::Cell *cells) {
                    ++rows;
                    bytes += cells[0].utf8.size();
                });
        } catch (const DbError &e) {
            state.SkipWithError(qPrintable(e.text()));
            break;
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_SalesLinesYearStatementOnly)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SalesLinesOneDay(benchmark::State &state)
{
    const ReportDefinition &d = *LineQueries::find(QStringLiteral("bbxsdmx"));
    Shown shown(d);
    for (auto _ : state)
        if (!run(state, d, QDate(2026, 6, 30), QDate(2026, 6, 30), shown))
            break;
    state.counters["rows"] = shown.rows.rowCount();
}
BENCHMARK(BM_SalesLinesOneDay)->Unit(benchmark::kMillisecond);

// Two days: the shortest range read in parts, so what opening the parts' connections costs shows.
void BM_SalesLinesTwoDays(benchmark::State &state)
{
    const ReportDefinition &d = *LineQueries::find(QStringLiteral("bbxsdmx"));
    Shown shown(d);
    for (auto _ : state)
        if (!run(state, d, QDate(2026, 6, 29), QDate(2026, 6, 30), shown))
            break;
    state.counters["rows"] = shown.rows.rowCount();
}
BENCHMARK(BM_SalesLinesTwoDays)->Unit(benchmark::kMillisecond);

// One keystroke over the year's lines, every field of the choice "全部" searched.
void BM_SalesLinesFilterKeystroke(benchmark::State &state)
{
    const ReportDefinition &d = *LineQueries::find(QStringLiteral("bbxsdmx"));
    Shown shown(d);
    if (!run(state, d, FirstDay, LastDay, shown))
        return;
    const QStringList fields = d.filterFields(0);
    int matched = 0;
    bool typed = false;
    for (auto _ : state) {
        typed = !typed;
        shown.rows.setFilter(typed ? QStringLiteral("八宝粥") : QString(), fields);
        shown.sumUp(d);
        if (typed)
            matched = shown.rows.rowCount();
    }
    state.counters["matched"] = matched;
}
BENCHMARK(BM_SalesLinesFilterKeystroke)->Unit(benchmark::kMillisecond);

// The window on screen with its date range over the generated year.
void showOverTheYear(ReportForm &form)
{
    form.resize(1200, 700);
    form.show();
    form.startDateBox()->setDate(FirstDay);
    form.endDateBox()->setDate(LastDay);
}

// The whole window: "汇总" over the year's sales, then a keystroke in the filter box, each with
// the grid painted.
void BM_SalesQueryYearWindow(benchmark::State &state)
{
    ReportForm form(*dm, *DocumentQueries::find(QStringLiteral("bbxsd")));
    showOverTheYear(form);
    for (auto _ : state) {
        if (!form.runReport())
            state.SkipWithError("the run failed");
        form.repaint();
    }
    state.counters["rows"] = form.rows().rowCount();
}
BENCHMARK(BM_SalesQueryYearWindow)->Unit(benchmark::kMillisecond);

void BM_SalesQueryWindowKeystroke(benchmark::State &state)
{
    ReportForm form(*dm, *DocumentQueries::find(QStringLiteral("bbxsd")));
    showOverTheYear(form);
    form.runReport();
    bool typed = false;
    for (auto _ : state) {
        typed = !typed;
        form.filterBox()->setText(typed ? QStringLiteral("冯") : QString());
        form.repaint();
    }
}
BENCHMARK(BM_SalesQueryWindowKeystroke)->Unit(benchmark::kMillisecond);

// Run twice in one window: the peak is that of "汇总" pressed again over rows already shown.
void BM_SalesLinesYearWindow(benchmark::State &state)
{
    ReportForm form(*dm, *LineQueries::find(QStringLiteral("bbxsdmx")));
    showOverTheYear(form);
    for (auto _ : state) {
        if (!form.runReport())
            state.SkipWithError("the run failed");
        form.repaint();
    }
    state.counters["rows"] = form.rows().rowCount();
    state.counters["peak_MB"] = statusMegabytes("VmHWM:");
}
BENCHMARK(BM_SalesLinesYearWindow)->Unit(benchmark::kMillisecond)->Iterations(2);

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
