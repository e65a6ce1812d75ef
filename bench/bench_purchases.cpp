// Purchase receipts and returns on the benchmark shop (200,000 goods and stock rows, a year of
// documents): approving a 50-line document, "一键入库" over every goods, the goods search of the
// entry box and the next code of the quick new goods window.
#include "backoffice/documents/trkd.h"
#include "bench/support/benchshop.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/settings.h"
#include "rules/purchases/purchasedocument.h"
#include "rules/purchases/quicknewgoods.h"
#include "tests/support/scriptedresponder.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>

#include <cstdio>
#include <memory>

namespace {

constexpr int Lines = 50;
const QString ReceiptNumber = QStringLiteral("2026063085300001");
const QString ReturnNumber = QStringLiteral("2026063085300002");

TDM_CS *dm = nullptr;
QStringList goodsCodes; // goods from the middle of the list, each with a stock row
QString barcode;        // of one goods with a single stock row in stock

// A document of `number` for supplier G0001 with the 50 goods, quantity 2 each.
void fill(PurchaseDocument &doc, const QString &number)
{
    doc.load(number);
    doc.setHeader(QStringLiteral("GHSBM"), QStringLiteral("G0001"));
    doc.setHeader(QStringLiteral("GHSMC"), dm->db().scalar(QStringLiteral("select MC from BM_GHS where BM='G0001'")));
    DocumentLines &lines = doc.lines();
    for (const QString &code : goodsCodes) {
        const int row = lines.insertLine(lines.count());
        lines.setValueQuietly(row, QStringLiteral("ID"), number);
        lines.setValue(row, QStringLiteral("SPBM"), code);
        lines.setValue(row, QStringLiteral("SL"), 2.0);
    }
}

bool run(benchmark::State &state, PurchaseDocument &doc, bool approve)
{
    ScriptedResponder responder;
    if (doc.setApproved(approve))
        return true;
    state.SkipWithError(qPrintable(responder.lastText()));
    return false;
}

void approveAndCancel(benchmark::State &state, PurchaseDocument::Kind kind, const QString &number)
{
    PurchaseDocument doc(*dm, kind);
    fill(doc, number);
    for (auto _ : state) {
        if (!run(state, doc, true))
            break;
        state.PauseTiming();
        const bool cancelled = run(state, doc, false);
        state.ResumeTiming();
        if (!cancelled)
            break;
    }
}

// Save, stock posting of 50 lines, the supplier's account and the flag, in one transaction.
void BM_ApproveReceipt(benchmark::State &state)
{
    approveAndCancel(state, PurchaseDocument::Kind::Receipt, ReceiptNumber);
}
BENCHMARK(BM_ApproveReceipt)->Unit(benchmark::kMillisecond);

void BM_ApproveReturn(benchmark::State &state)
{
    approveAndCancel(state, PurchaseDocument::Kind::Return, ReturnNumber);
}
BENCHMARK(BM_ApproveReturn)->Unit(benchmark::kMillisecond);

// "一键入库": one line per goods of the goods master.
void BM_EveryGoods(benchmark::State &state)
{
    PurchaseDocument doc(*dm, PurchaseDocument::Kind::Receipt);
    for (auto _ : state) {
        doc.load(ReceiptNumber);
        benchmark::DoNotOptimize(doc.addEveryGoods());
    }
    state.counters["lines"] = doc.lines().count();
}
BENCHMARK(BM_EveryGoods)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same on the receipt window, whose grid and footer sums follow the lines.
void BM_EveryGoodsWindow(benchmark::State &state)
{
    Trkd form(*dm);
    form.show();
    for (auto _ : state) {
        form.numberBox()->setText(ReceiptNumber);
        form.addEveryGoods();
        QApplication::processEvents();
        state.PauseTiming();
        form.document().lines().clear();
        form.document().setModified(false);
        form.numberBox()->clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EveryGoodsWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

// The entry box: a scanned barcode adds its line (taken out again untimed); pinyin initials that
// several goods share open the chooser.
void search(benchmark::State &state, PurchaseDocument::Kind kind, const QString &number)
{
    const bool scanned = state.range(0) == 0;
    const QString text = scanned ? barcode : QStringLiteral("MWY");
    const auto expected = scanned ? DocumentRecord::EntryOutcome::LineAdded : DocumentRecord::EntryOutcome::Chooser;
    PurchaseDocument doc(*dm, kind);
    doc.load(number);
    ScriptedResponder responder;
    for (auto _ : state) {
        const auto result = doc.quickEntry(text, -1);
        if (result.outcome != expected) {
            state.SkipWithError(qPrintable(QStringLiteral("unexpected outcome for ") + text));
            break;
        }
        if (scanned) {
            state.PauseTiming();
            doc.lines().removeLine(result.row);
            state.ResumeTiming();
        }
    }
}

void BM_ReceiptSearch(benchmark::State &state)
{
    search(state, PurchaseDocument::Kind::Receipt, ReceiptNumber);
}
BENCHMARK(BM_ReceiptSearch)->ArgName("pinyin")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReturnSearch(benchmark::State &state)
{
    search(state, PurchaseDocument::Kind::Return, ReturnNumber);
}
BENCHMARK(BM_ReturnSearch)->ArgName("pinyin")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The quick new goods window's proposal for the largest category.
void BM_NextGoodsCode(benchmark::State &state)
{
    const QString category =
        dm->db().scalar(QStringLiteral("select LB from BM_SP group by LB order by count(*) desc limit 1")).toString();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            QuickNewGoods::proposeCode(category, QuickNewGoods::highestCode(dm->db(), category)));
}
BENCHMARK(BM_NextGoodsCode)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Approvals move stock and the suppliers' accounts: they run on a copy of the shop.
    BenchShop shop;
    if (!shop.open(&argc, argv, BenchShop::File::Copy))
        return 1;
    dm = &shop.dm();
    dm->CurrentUserCode = QStringLiteral("853");
    dm->CurrentUserName =
        dm->db().scalar(QStringLiteral("select MC from BM_YG where BM=?"), {dm->CurrentUserCode}).toString();

    for (const QSqlRecord &r : dm->db().rows(QStringLiteral("select s.BM from BM_SP s where s.BM >= '00100000' and "
                                                            "exists (select 1 from KC_KCDTB k where k.SPBM = s.BM) "
                                                            "order by s.BM limit ?"),
                                             {Lines}))
        goodsCodes << r.value(0).toString();
    if (goodsCodes.size() != Lines)
        return BenchShop::fail(QStringLiteral("the benchmark shop has too few goods"));
    barcode = dm->db().scalar(QStringLiteral("select s.TXM from BM_SP s join KC_KCDTB k on k.SPBM = s.BM "
                                             "where s.BM >= '00150000' and k.KCSL > 0 and s.TXM <> '' "
                                             "and (select count(*) from KC_KCDTB o where o.SPBM = s.BM) = 1 "
                                             "order by s.BM limit 1")).toString();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
