// The sales document on the benchmark shop (200,000 goods and stock rows, 100,000 members).
// The scan-to-line path: a scanned barcode or weighing-scale label goes through the goods entry,
// the goods lookup, the batch, the line's pricing and points and the header totals. One
// iteration is one scan; besides the mean, the counters give each scan's median and 99th
// percentile in milliseconds. A sale holds at most 50 lines, then the next one starts.
// The approval of a 50-line sale and of a 50-line return, and a return copied from a sale, below.
// With TALVORO_BENCH_SERVER set (see BenchShop) the shop is on the database server; the scans and
// the approvals then also count their round trips to it ("round_trips", "cancel_round_trips").
#include "bench/support/benchshop.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/goodslookup.h"
#include "core/settings.h"
#include "rules/sales/salesdocument.h"
#include "rules/sales/salesreturn.h"
#include "tests/support/scriptedresponder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QScopeGuard>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int LinesPerSale = 50;

TDM_CS *dm = nullptr;
bool onServer = false;
// Every 200th goods with one stock row: its barcode, and a scale label for it.
QStringList barcodes;
QStringList labels;
QSqlRecord member; // a customer with a price level other than retail

void timeScans(benchmark::State &state, const QStringList &texts)
{
    ScriptedResponder responder;
    SalesDocument doc(*dm);
    std::vector<double> ms;
    qsizetype next = 0;
    if (onServer) {
        // One scan more, untimed, on a sale of its own.
        doc.load(QStringLiteral("2026063085399999"));
        doc.takeCustomer(member);
        RoundTrips trips(dm->db());
        doc.quickEntry(texts.constLast(), 0);
        state.counters["round_trips"] = trips.count();
        doc.load(QStringLiteral("2026063085399999"));
    }
    for (auto _ : state) {
        if (doc.lines().count() % LinesPerSale == 0) {
            state.PauseTiming();
            doc.load(QStringLiteral("2026063085399999"));
            doc.takeCustomer(member);
            state.ResumeTiming();
        }
        const QString &text = texts.at(next++ % texts.size());
        const auto start = std::chrono::steady_clock::now();
        const auto entry = doc.quickEntry(text, 0);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (entry.outcome != DocumentRecord::EntryOutcome::LineAdded) {
            state.SkipWithError(qPrintable(QStringLiteral("no line for %1: %2").arg(text, responder.lastText())));
            break;
        }
    }
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

void BM_ScanBarcodeToLine(benchmark::State &state) { timeScans(state, barcodes); }
BENCHMARK(BM_ScanBarcodeToLine)->Iterations(2000)->Unit(benchmark::kMillisecond);

void BM_ScanScaleLabelToLine(benchmark::State &state) { timeScans(state, labels); }
BENCHMARK(BM_ScanScaleLabelToLine)->Iterations(2000)->Unit(benchmark::kMillisecond);

// Approving a 50-line sale to a member: the save before it, the stock of every line by goods
// and batch, the last purchase date, the member account with its level, the nested save and the
// flag. One iteration is one approval; the cancellation after it (untimed) puts stock and member
// back, so every approval starts from the same shop. The counters give the approval's median and
// 99th percentile and the cancellation's median in milliseconds.
// On the server: one approval and cancellation more, untimed, with the round trips of each.
template<typename Document>
bool countRoundTrips(benchmark::State &state, Document &doc, const ScriptedResponder &responder)
{
    bool approved = false;
    {
        RoundTrips approving(dm->db());
        approved = doc.setApproved(true);
        state.counters["round_trips"] = approving.count();
    }
    bool cancelled = false;
    if (approved) {
        RoundTrips cancelling(dm->db());
        cancelled = doc.setApproved(false);
        state.counters["cancel_round_trips"] = cancelling.count();
    }
    if (!cancelled)
        state.SkipWithError(qPrintable(responder.lastText()));
    return cancelled;
}

void BM_ApproveSale(benchmark::State &state)
{
    const QString number = QStringLiteral("2026063085399998");
    // The file's commits as the programs make them (synchronous=FULL: each one on the disk before
    // it is reported), and for comparison as SQLite's NORMAL in WAL makes them (a power cut may
    // take the last ones).
    const bool fullSync = state.range(0) != 0;
    if (onServer && !fullSync) {
        state.SkipWithError("the server keeps its own durability");
        return;
    }
    if (!onServer)
        dm->db().exec(QStringLiteral("PRAGMA synchronous=%1").arg(fullSync ? QStringLiteral("FULL") : QStringLiteral("NORMAL")))
            .finish();
    const auto backToFull = qScopeGuard([] {
        if (!onServer)
            dm->db().exec(QStringLiteral("PRAGMA synchronous=FULL")).finish();
    });
    ScriptedResponder responder;
    SalesDocument doc(*dm);
    doc.load(number);
    doc.takeCustomer(member);
    for (int i = 0; i < LinesPerSale; ++i) {
        if (doc.quickEntry(barcodes.at(i), -1).outcome != DocumentRecord::EntryOutcome::LineAdded) {
            state.SkipWithError(qPrintable(QStringLiteral("no line for %1: %2").arg(barcodes.at(i), responder.lastText())));
            return;
        }
    }
    // What the sale changes, to be put back as it was.
    const QVector<QSqlRecord> stock = dm->db().rows(
        QStringLiteral("select SPBM, SCPH, KCSL, KCJE, CBJJ from KC_KCDTB where SPBM in (select SPBM from XSD_MX where ID=?)"),
        {number});
    const QVariant lastPurchase = dm->db().scalar(QStringLiteral("select ZJRQ from BM_KH where BM=?"),
                                                  {member.value(QStringLiteral("BM"))});
    if (onServer && !countRoundTrips(state, doc, responder))
        return;
    std::vector<double> approve;
    std::vector<double> cancel;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const bool approved = doc.setApproved(true);
        approve.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        start = std::chrono::steady_clock::now();
        const bool cancelled = approved && doc.setApproved(false);
        cancel.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        state.ResumeTiming();
        if (!cancelled) {
            state.SkipWithError(qPrintable(responder.lastText()));
            break;
        }
    }
    {
        Transaction tx(dm->db());
        for (const QSqlRecord &r : stock)
            dm->db().execute(QStringLiteral("update KC_KCDTB set KCSL=?, KCJE=?, CBJJ=? where SPBM=? and SCPH=?"),
                             {r.value(2), r.value(3), r.value(4), r.value(0), r.value(1)});
        dm->db().execute(QStringLiteral("update BM_KH set ZJRQ=? where BM=?"), {lastPurchase, member.value(QStringLiteral("BM"))});
        dm->db().execute(QStringLiteral("delete from XSD_MX where ID=?"), {number});
        dm->db().execute(QStringLiteral("delete from XSD_ZB where ID=?"), {number});
        tx.commit();
    }
    if (approve.empty())
        return;
    std::sort(approve.begin(), approve.end());
    std::sort(cancel.begin(), cancel.end());
    state.counters["median_ms"] = approve[approve.size() / 2];
    state.counters["p99_ms"] = approve[std::min(approve.size() - 1, approve.size() * 99 / 100)];
    state.counters["cancel_median_ms"] = cancel[cancel.size() / 2];
}
BENCHMARK(BM_ApproveSale)->ArgName("full_sync")->Arg(1)->Arg(0)->Iterations(200)->Unit(benchmark::kMillisecond);

// A return of 50 goods to a member, each line from the goods master: one iteration copies the
// lines of an approved 50-line sale into an empty return (the load before it untimed).
void BM_CopySaleIntoReturn(benchmark::State &state)
{
    const QString sale = QStringLiteral("2026063085399997");
    ScriptedResponder responder;
    {
        SalesDocument doc(*dm);
        doc.load(sale);
        doc.takeCustomer(member);
        for (int i = 0; i < LinesPerSale; ++i)
            doc.quickEntry(barcodes.at(i), -1);
        if (doc.lines().count() != LinesPerSale || !doc.save()) {
            state.SkipWithError("the sale to copy was not made");
            return;
        }
        dm->db().execute(QStringLiteral("update XSD_ZB set SH='T' where ID=?"), {sale});
    }
    SalesReturn doc(*dm, SalesReturnPolicy::backOffice(2));
    std::vector<double> ms;
    for (auto _ : state) {
        state.PauseTiming();
        doc.load(QStringLiteral("2026063085399996"));
        doc.takeCustomer(member);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const int copied = doc.copyFromSale(sale);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (copied != LinesPerSale) {
            state.SkipWithError(qPrintable(QStringLiteral("%1 lines copied: %2").arg(copied).arg(responder.lastText())));
            break;
        }
    }
    dm->db().execute(QStringLiteral("delete from XSD_MX where ID=?"), {sale});
    dm->db().execute(QStringLiteral("delete from XSD_ZB where ID=?"), {sale});
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}
BENCHMARK(BM_CopySaleIntoReturn)->Iterations(100)->Unit(benchmark::kMillisecond);

// Approving a 50-line return of a member: stock back under batch "0" and the member account
// reversed, then (untimed) the cancellation that puts both back for the next iteration.
void BM_ApproveReturn(benchmark::State &state)
{
    const QString number = QStringLiteral("2026063085399995");
    ScriptedResponder responder;
    SalesReturn doc(*dm, SalesReturnPolicy::backOffice(2));
    doc.load(number);
    doc.takeCustomer(member);
    for (int i = 0; i < LinesPerSale; ++i) {
        if (doc.quickEntry(barcodes.at(i), -1).outcome != DocumentRecord::EntryOutcome::LineAdded) {
            state.SkipWithError(qPrintable(QStringLiteral("no line for %1: %2").arg(barcodes.at(i), responder.lastText())));
            return;
        }
    }
    // Batch "0" rows that stood before the return: those stay.
    QStringList standing;
    for (const QSqlRecord &r : dm->db().rows(QStringLiteral("select SPBM from KC_KCDTB where SCPH='0'")))
        standing << r.value(0).toString();
    if (onServer && !countRoundTrips(state, doc, responder))
        return;
    std::vector<double> approve;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool approved = doc.setApproved(true);
        approve.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        const bool cancelled = approved && doc.setApproved(false);
        state.ResumeTiming();
        if (!cancelled) {
            state.SkipWithError(qPrintable(responder.lastText()));
            break;
        }
    }
    {
        Transaction tx(dm->db());
        // The rows the return made hold 0 again after the last cancellation.
        for (int row = 0; row < doc.lines().count(); ++row) {
            const QString goods = doc.lines().value(row, QStringLiteral("SPBM")).toString();
            if (!standing.contains(goods))
                dm->db().execute(QStringLiteral("delete from KC_KCDTB where SPBM=? and SCPH='0'"), {goods});
        }
        dm->db().execute(QStringLiteral("delete from XTD_MX where ID=?"), {number});
        dm->db().execute(QStringLiteral("delete from XTD_ZB where ID=?"), {number});
        tx.commit();
    }
    if (approve.empty())
        return;
    std::sort(approve.begin(), approve.end());
    state.counters["median_ms"] = approve[approve.size() / 2];
    state.counters["p99_ms"] = approve[std::min(approve.size() - 1, approve.size() * 99 / 100)];
}
BENCHMARK(BM_ApproveReturn)->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BenchShop shop;
    if (!shop.open(&argc, argv, BenchShop::File::Shared, BenchShop::Server::Allowed))
        return 1;
    dm = &shop.dm();
    onServer = shop.onServer();
    // Scale labels: "22", the goods' 13-digit barcode, the weight 1.250 kg and a check digit.
    Settings::setValue(Settings::ScalePrefix, QStringLiteral("22"));
    if (!GoodsLookup::hasIndex(dm->db()))
        return BenchShop::fail(QStringLiteral("the benchmark shop has no goods lookup index"));
    dm->CurrentUserCode = QStringLiteral("853");
    dm->PriceDecimals = 2;
    dm->ScaleBarcode = {QStringLiteral("22"), QStringLiteral("3,13"), QStringLiteral("16,5"), {}, {}};

    for (const QSqlRecord &r : dm->db().rows(QStringLiteral(
             "select s.TXM from BM_SP s where s.%1 % 200 = 0 and length(s.TXM) = 13 "
             "and (select count(*) from KC_KCDTB k where k.SPBM = s.BM) = 1").arg(dm->db().insertionOrder()))) {
        barcodes << r.value(0).toString();
        labels << QStringLiteral("22") + r.value(0).toString() + QStringLiteral("012500");
    }
    if (barcodes.isEmpty())
        return BenchShop::fail(QStringLiteral("the benchmark shop has no goods with one stock row"));
    const auto members =
        dm->db().rows(QStringLiteral("select * from BM_KH where JG='售价一' and ZK < 1 order by BM limit 1"));
    if (members.isEmpty())
        return BenchShop::fail(QStringLiteral("the benchmark shop has no member at 售价一 with a discount"));
    member = members.first();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
