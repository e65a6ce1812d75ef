// The grid model on 100,000 sales lines: loading them from SQLite, the footer sums, sorting and
// the quick filter.
#include "core/database.h"
#include "core/gridmodel.h"

#include <QCoreApplication>
#include <QSqlQueryModel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int Rows = 100000;

// Lives in main(), inside the application's lifetime: a function-static connection would be
// closed after Qt's driver registry is gone and crash at exit.
Database *database = nullptr;

// Dereferences the pointer main sets after generating the table; it is valid only while the
// benchmarks run.
Database &sharedDatabase()
{
    return *database;
}

void generate(Database &db)
{
    // The table is created outside the transaction that wraps the 100,000 inserts.
    db.exec(QStringLiteral("create table XSD_MX (ID TEXT, SPBM TEXT, SPMC TEXT, SL NUMERIC, DJ NUMERIC, JE NUMERIC)"));
    Transaction t(db);
    for (int i = 0; i < Rows; ++i) {
        // Quantity runs 1..7 and price 1.15..11.11; for i = 1000: SL = 1 + 6 = 7, DJ = 0.01 × 3 +
        // 1.15 = 1.18, JE = 8.26.
        const double sl = 1 + i % 7;
        const double dj = 0.01 * (i % 997) + 1.15;
        // IDs group ten lines per document (i = 123 gives XS00000012); goods codes repeat every
        // 5000 lines, so each code appears 20 times.
        db.exec(QStringLiteral("insert into XSD_MX values (?, ?, ?, ?, ?, ?)"),
                {QStringLiteral("XS%1").arg(i / 10, 8, 10, QLatin1Char('0')),
                 QStringLiteral("%1").arg(i % 5000, 6, 10, QLatin1Char('0')),
                 QStringLiteral("商品%1").arg(i % 5000), sl, dj, sl * dj});
    }
    t.commit();
}

QVector<GridColumn> columns()
{
    // Columns 3 (SL) and 5 (JE) carry footer sums, and the SPBM column holds the footer label; the
    // benchmarks below use these indexes.
    return {GridColumn::text("ID", "单号"), GridColumn::text("SPBM", "商品编码").footerLabel("合 计："),
            GridColumn::text("SPMC", "商品名称"), GridColumn::text("SL", "数量").sum(),
            GridColumn::text("DJ", "单价").format("#0.00"), GridColumn::text("JE", "金额").format("#0.00").sum()};
}

// source is declared first, so model is destroyed before the source it reads from.
struct Loaded
{
    QSqlQueryModel source;
    DataGridModel model;
    Loaded()
    {
        source.setQuery(QStringLiteral("select * from XSD_MX"), sharedDatabase().handle());
        model.setSourceModel(&source);
        model.setColumns(columns());
        // Reads every row up front, so the benchmarks that use Loaded start from the full 100,000
        // rows.
        model.fetchAll();
    }
};

void BM_LoadAllRows(benchmark::State &state)
{
    for (auto _ : state) {
        Loaded l;
        benchmark::DoNotOptimize(l.model.rowCount());
    }
}
BENCHMARK(BM_LoadAllRows)->Unit(benchmark::kMillisecond);

void BM_FirstScreen(benchmark::State &state)
{
    // Unlike BM_LoadAllRows, no fetchAll: this measures only reading the amounts for the first 40
    // rows, as a first screen shows them.
    for (auto _ : state) {
        QSqlQueryModel source;
        source.setQuery(QStringLiteral("select * from XSD_MX"), sharedDatabase().handle());
        DataGridModel model;
        model.setSourceModel(&source);
        model.setColumns(columns());
        for (int r = 0; r < 40; ++r)
            benchmark::DoNotOptimize(model.index(r, 5).data());
    }
}
BENCHMARK(BM_FirstScreen)->Unit(benchmark::kMillisecond);

void BM_FooterSums(benchmark::State &state)
{
    Loaded l;
    for (auto _ : state) {
        l.model.setQuickFilter(QString(), {}); // marks the footer for a new count
        benchmark::DoNotOptimize(l.model.footerText(5));
        benchmark::DoNotOptimize(l.model.footerText(3));
    }
}
BENCHMARK(BM_FooterSums)->Unit(benchmark::kMillisecond);

void BM_SortByAmount(benchmark::State &state)
{
    Loaded l;
    Qt::SortOrder order = Qt::AscendingOrder;
    for (auto _ : state) {
        l.model.sort(5, order);
        // Alternating the order makes each iteration actually reorder the rows instead of sorting
        // rows that are already sorted.
        order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
}
BENCHMARK(BM_SortByAmount)->Unit(benchmark::kMillisecond);

void BM_QuickFilter(benchmark::State &state)
{
    Loaded l;
    for (auto _ : state) {
        l.model.setQuickFilter(QStringLiteral("商品12"), {QStringLiteral("SPBM"), QStringLiteral("SPMC")});
        benchmark::DoNotOptimize(l.model.footerText(5));
        // Clearing the filter inside the loop means every iteration filters from all rows; both
        // calls are timed.
        l.model.setQuickFilter(QString(), {});
    }
}
BENCHMARK(BM_QuickFilter)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Destroyed after db, because locals go in reverse order, so the database closes before its
    // folder is removed.
    QTemporaryDir dir;
    Database db(QStringLiteral("bench_grid"));
    QString error;
    // On failure the error is printed and the program exits with 1 before any benchmark runs.
    if (!db.create(dir.filePath(QStringLiteral("bench.mdb")), &error)) {
        std::fprintf(stderr, "bench_datagrid: %s\n", qPrintable(error));
        return 1;
    }
    generate(db);
    database = &db;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Cleared before db goes out of scope.
    database = nullptr;
    return 0;
}
