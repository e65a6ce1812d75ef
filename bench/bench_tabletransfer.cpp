// Import and export of whole tables on the benchmark shop: every listed table (a year of
// documents with a million sales lines) out to .dat files and to workbooks, and the 200,000
// goods replaced from each kind of file. Peak memory is reported beside the times: rows are
// streamed, so it stays flat however long the table.
#include "bench/support/benchshop.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/sheetreader.h"
#include "rules/maintenance/tabletransfer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace {

TDM_CS *dm = nullptr;
QTemporaryDir *folder = nullptr;

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void exportAll(benchmark::State &state, TableTransfer::Format format)
{
    for (auto _ : state) {
        QString error;
        if (!TableTransfer::exportAll(dm->db(), folder->path(), format, {}, &error))
            state.SkipWithError(error.toUtf8().constData());
    }
    state.counters["peak_MB"] = peakMegabytes();
}

void BM_ExportAllDat(benchmark::State &state) { exportAll(state, TableTransfer::Format::Dat); }
BENCHMARK(BM_ExportAllDat)->Unit(benchmark::kSecond)->Iterations(1);

void BM_ExportAllXlsx(benchmark::State &state) { exportAll(state, TableTransfer::Format::Excel); }
BENCHMARK(BM_ExportAllXlsx)->Unit(benchmark::kSecond)->Iterations(1);

void replaceGoods(benchmark::State &state, TableTransfer::Format format)
{
    const QString goods = QStringLiteral("BM_SP");
    // The exports wrote the file, unless they were filtered out.
    const QString file = TableTransfer::filePath(folder->path(), goods, format);
    if (!QFile::exists(file))
        TableTransfer::exportTable(dm->db(), goods, file, format);
    for (auto _ : state) {
        try {
            if (!TableTransfer::importTable(dm->db(), goods, folder->path(), format, TableTransfer::Mode::Replace))
                state.SkipWithError("no file");
        } catch (const DbError &e) {
            state.SkipWithError(e.text().toUtf8().constData());
        }
    }
    state.counters["rows"] = dm->db().scalar(QStringLiteral("select count(*) from BM_SP")).toDouble();
    state.counters["peak_MB"] = peakMegabytes();
}

void BM_ReplaceGoodsDat(benchmark::State &state) { replaceGoods(state, TableTransfer::Format::Dat); }
BENCHMARK(BM_ReplaceGoodsDat)->Unit(benchmark::kSecond)->Iterations(1);

void BM_ReplaceGoodsXlsx(benchmark::State &state) { replaceGoods(state, TableTransfer::Format::Excel); }
BENCHMARK(BM_ReplaceGoodsXlsx)->Unit(benchmark::kSecond)->Iterations(1);

// The workbook's rows alone, without the database: what reading costs of the import above.
void BM_ReadGoodsWorkbook(benchmark::State &state)
{
    const QString file = TableTransfer::filePath(folder->path(), QStringLiteral("BM_SP"), TableTransfer::Format::Excel);
    if (!QFile::exists(file))
        TableTransfer::exportTable(dm->db(), QStringLiteral("BM_SP"), file, TableTransfer::Format::Excel);
    for (auto _ : state) {
        qint64 cells = 0;
        QString error;
        if (!SheetReader::readXlsx(file, TableTransfer::SheetName,
                                   [&](int, const QVector<SheetReader::Cell> &row) { cells += row.size(); }, &error))
            state.SkipWithError(error.toUtf8().constData());
        state.counters["cells"] = double(cells);
    }
}
BENCHMARK(BM_ReadGoodsWorkbook)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BenchShop shop;
    // The imports replace the goods: a scratch copy keeps the shared shop as it is.
    if (!shop.open(&argc, argv, BenchShop::File::Copy))
        return 1;
    dm = &shop.dm();
    QTemporaryDir files;
    if (!files.isValid())
        return BenchShop::fail(QStringLiteral("no temporary folder"));
    folder = &files;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
