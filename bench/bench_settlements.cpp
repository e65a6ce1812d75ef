// Customer receipts on the benchmark shop (a year of documents, 200,000 sales headers): listing a
// customer's open documents, and saving and approving a receipt of 500 documents.
#include "bench/support/benchshop.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "rules/settlements/settlementdocument.h"
#include "tests/support/scriptedresponder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

constexpr int Documents = 500;
const QString ListNumber = QStringLiteral("2026063085300001");
const QString ApproveNumber = QStringLiteral("2026063085300002");
const QString Debtor = QStringLiteral("BENCHKH");

TDM_CS *dm = nullptr;
QString busiest; // the member with the most sales documents

// Arg 0: the busiest member; 1: a customer owing on 500 documents.
void BM_ListOpenDocuments(benchmark::State &state)
{
    SettlementDocument doc(*dm, SettlementDocument::Side::Customer);
    doc.load(ListNumber);
    doc.setPartnerCode(state.range(0) == 0 ? busiest : Debtor);
    for (auto _ : state)
        doc.loadOpenBills();
    state.counters["documents"] = doc.lines().count();
}
BENCHMARK(BM_ListOpenDocuments)->ArgName("debtor")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

bool run(benchmark::State &state, SettlementDocument &doc, bool approve)
{
    ScriptedResponder responder;
    if (doc.setApproved(approve))
        return true;
    state.SkipWithError(qPrintable(responder.lastText()));
    return false;
}

// Save, 500 documents checked and settled, the customer's account and the flag, in one transaction.
void BM_Approve500(benchmark::State &state)
{
    SettlementDocument doc(*dm, SettlementDocument::Side::Customer);
    doc.load(ApproveNumber);
    doc.setPartnerCode(Debtor);
    doc.setHeader(QStringLiteral("KHMC"), QStringLiteral("测试客户"));
    doc.loadOpenBills();
    if (doc.lines().count() != Documents) {
        state.SkipWithError("the receipt has not its 500 documents");
        return;
    }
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
BENCHMARK(BM_Approve500)->Unit(benchmark::kMillisecond);

// The save alone that every approval begins with: header and 500 lines rewritten.
void BM_Save500(benchmark::State &state)
{
    SettlementDocument doc(*dm, SettlementDocument::Side::Customer);
    doc.load(ApproveNumber);
    doc.setPartnerCode(Debtor);
    doc.setHeader(QStringLiteral("KHMC"), QStringLiteral("测试客户"));
    doc.loadOpenBills();
    ScriptedResponder responder;
    for (auto _ : state) {
        if (!doc.save()) {
            state.SkipWithError(qPrintable(responder.lastText()));
            break;
        }
    }
}
BENCHMARK(BM_Save500)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Approvals change the documents and the customer: they run on a copy of the shop.
    BenchShop shop;
    if (!shop.open(&argc, argv, BenchShop::File::Copy))
        return 1;
    dm = &shop.dm();
    dm->CurrentUserCode = QStringLiteral("853");
    dm->CurrentUserName =
        dm->db().scalar(QStringLiteral("select MC from BM_YG where BM=?"), {dm->CurrentUserCode}).toString();
    Database &db = dm->db();
    // The walk-in customer's sales are paid at the counter; a member's are the ones settled later.
    busiest = db.scalar(QStringLiteral("select KHBM from XSD_ZB where KHBM <> (select MR_KH from BM_GSXX) "
                                       "group by KHBM order by count(*) desc limit 1"))
                  .toString();
    // Half of every sale of that customer is still owed.
    db.execute(QStringLiteral("update XSD_ZB set SH='T', QK=ZJE/2 where KHBM=?"), {busiest});
    db.execute(QStringLiteral("insert into BM_KH (BM, MC, ZHQK, ZHYE) values (?, '测试客户', 0, 0)"), {Debtor});
    {
        Transaction tx(db);
        for (int i = 1; i <= Documents; ++i)
            db.execute(QStringLiteral("insert into XSD_ZB (ID, RQ, KHBM, KHMC, ZSL, ZJE, SS, QK, HK, SH) "
                                      "values (?, '2026-06-01 00:00:00', ?, '测试客户', 1, 12.5, 0, 12.5, 0, 'T')"),
                       {QStringLiteral("BENCH%1").arg(i, 5, 10, QLatin1Char('0')), Debtor});
        db.execute(QStringLiteral("update BM_KH set ZHQK=? where BM=?"), {12.5 * Documents, Debtor});
        tx.commit();
    }
    if (busiest.isEmpty())
        return BenchShop::fail(QStringLiteral("the benchmark shop has no sales"));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
