// The cash reports: the profit and cash query's nine sums and the cash day book's over the
// benchmark shop's year, the journal of one month, and the journal's brought-forward sums over
// five years of a million sales headers (built once into a scratch shop of its own).
#include "bench/support/benchshop.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "rules/reports/cashreports.h"
#include "tests/support/testenv.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSqlQuery>

#include <memory>

namespace {

// Set in main from the opened benchmark shop before any benchmark runs; every benchmark but the
// five-year one queries through it.
TDM_CS *dm = nullptr;
const QDate FirstDay(2026, 1, 1);
// The benchmark shop's year; LastDay is also the journal's third argument.
const QDate LastDay(2026, 12, 31);

// Each iteration runs the whole year's query; only the last result's cash goes into the counter,
// so two runs can be checked for the same answer.
void BM_ProfitCashYear(benchmark::State &state)
{
    double cash = 0;
    for (auto _ : state)
        cash = CashReports::profitCash(dm->db(), FirstDay, LastDay).cash();
    state.counters["cash"] = cash;
}
BENCHMARK(BM_ProfitCashYear)->Unit(benchmark::kMillisecond);

void BM_CashDayBookYear(benchmark::State &state)
{
    double cash = 0;
    for (auto _ : state)
        cash = CashReports::cashSums(dm->db(), FirstDay, LastDay).cash();
    state.counters["cash"] = cash;
}
BENCHMARK(BM_CashDayBookYear)->Unit(benchmark::kMillisecond);

// One month (June) of the same year, with the year's last day passed as the journal's third
// argument; the counter is how many lines came back.
void BM_JournalMonth(benchmark::State &state)
{
    int lines = 0;
    for (auto _ : state)
        lines = int(CashReports::journal(dm->db(), QDate(2026, 6, 1), QDate(2026, 6, 30), LastDay).lines.size());
    state.counters["lines"] = lines;
}
BENCHMARK(BM_JournalMonth)->Unit(benchmark::kMillisecond);

// Five years before 2026 with 1,000,000 sales headers and 50,000 headers of each other kind.
class FiveYears
{
public:
    // Fills the scratch shop with statements that let SQLite generate the rows itself rather than
    // one insert per row from C++.
    FiveYears()
    {
        Database &db = m_home.dm().db();
        auto insert = [&](const char *table, int rows, const char *columns, const QString &values) {
            // The recursive CTE yields i = 0 .. rows-1: it stops once i reaches rows-1, so rows =
            // 50,000 gives exactly 50,000 rows.
            db.execute(QStringLiteral("insert into %1 (%2) with recursive n(i) as (select 0 union all "
                                      "select i+1 from n where i < %3) select %4 from n")
                           .arg(QLatin1String(table), QLatin1String(columns))
                           .arg(rows - 1)
                           .arg(values));
        };
        // All the inserts share one transaction, committed once after the last table.
        Transaction tx(db);
        // Spread over 2021-01-01 .. 2025-12-31 (1826 days), a minute apart and more.
        auto rq = [](int rows) {
            // 157766400 is 1826 × 86400 seconds. The product is computed in SQLite integers, so
            // for rows = 1,000,000 the last row (i = 999,999) lands at 157,766,242 seconds, still
            // within 2025-12-31.
            return QStringLiteral("datetime('2021-01-01', '+' || (i * 157766400 / %1) || ' seconds')").arg(rows);
        };
        // i % 50 = 0 marks 20,000 of the million headers with SH 'F'; the rest get 'T'.
        insert("XSD_ZB", 1'000'000, "ID, RQ, KHBM, KHMC, ZJE, SS, ZL, QK, ZML, SH",
               (QStringLiteral("'XS' || i, %1, 'K1', '客户', 98.5, 100, 1.5, 0, 10.25, "
                                         "case when i % 50 = 0 then 'F' else 'T' end").arg(rq(1'000'000))));
        // Each of these kinds gets 50,000 headers, with IDs made from the table name and i.
        for (const char *table : {"RKD_ZB", "XTD_ZB"})
            insert(table, 50'000, "ID, RQ, ZJE, SF, QK, SH",
                   (QStringLiteral("'%1' || i, %2, 20, 20, 0, 'T'").arg(QLatin1String(table), rq(50'000))));
        for (const char *table : {"THD_ZB", "SKD_ZB", "FKD_ZB"})
            insert(table, 50'000, "ID, RQ, SS, SH",
                   (QStringLiteral("'%1' || i, %2, 3.3, 'T'").arg(QLatin1String(table), rq(50'000))));
        insert("CZD_ZB", 50'000, "ID, RQ, JE, SH", (QStringLiteral("'CZ' || i, %1, 50, 'T'").arg(rq(50'000))));
        for (const char *table : {"SRD_ZB", "ZCD_ZB"})
            insert(table, 50'000, "ID, RQ, JE",
                   (QStringLiteral("'%1' || i, %2, 7.7").arg(QLatin1String(table), rq(50'000))));
        tx.commit();
    }
    Database &db() { return m_home.dm().db(); }

private:
    // Owns the scratch shop; the generated data lasts as long as this object.
    TestHome m_home;
};

// Built on the first run of the benchmark below and destroyed in main.
std::unique_ptr<FiveYears> fiveYears;

void BM_JournalBroughtForwardFiveYears(benchmark::State &state)
{
    // Building here rather than in main means only a run that selects this benchmark pays for the
    // million rows, and the build stays outside the timed loop.
    if (!fiveYears)
        fiveYears = std::make_unique<FiveYears>();
    double income = 0;
    for (auto _ : state)
        income = CashReports::cashSums(fiveYears->db(), CashReports::broughtForwardStart(), QDate(2025, 12, 31)).income();
    state.counters["income"] = income;
}
BENCHMARK(BM_JournalBroughtForwardFiveYears)->Unit(benchmark::kMillisecond);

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
    // Destroyed before Shutdown and before the shop and application leave scope, so its database
    // closes while the application still exists.
    fiveYears.reset();
    benchmark::Shutdown();
    return 0;
}
