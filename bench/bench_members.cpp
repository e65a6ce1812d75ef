// The add-member dialog's work on the benchmark shop's 100,000 members: proposing the next code
// and writing a member with its introducer's points.
#include "bench/support/benchshop.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/settings.h"
#include "rules/members/memberregistration.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>
#include <memory>

namespace {

TDM_CS *dm = nullptr;
// Codes the benchmark adds, its introducer among them; no generated member has a letter in its
// code, so the shop's own members stay as they were.
const QString AddedPrefix = QStringLiteral("BENCH");
const QString Introducer = AddedPrefix + QLatin1Char('0');

void BM_ProposeCode(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(MemberRegistration::proposeCode(dm->db()));
}
BENCHMARK(BM_ProposeCode)->Unit(benchmark::kMillisecond);

void BM_AddMember(benchmark::State &state)
{
    // Benchmark calls this function more than once; every code it adds must be new.
    static int n = 0;
    for (auto _ : state) {
        NewMember m;
        m.code = AddedPrefix + QString::number(++n);
        m.name = QStringLiteral("新会员");
        m.joined = Clock::today();
        m.introducerCode = Introducer;
        m.introducerPoints = QStringLiteral("10");
        if (!MemberRegistration::add(dm->db(), m).isEmpty())
            state.SkipWithError("refused");
    }
}
BENCHMARK(BM_AddMember)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BenchShop shop;
    if (!shop.open(&argc, argv))
        return 1;
    dm = &shop.dm();

    const QString removeAdded = QStringLiteral("delete from BM_KH where BM like ?");
    const QVariantList added{AddedPrefix + QLatin1Char('%')};
    // Left over when an earlier run stopped half-way.
    dm->db().execute(removeAdded, added);
    dm->db().execute(QStringLiteral("insert into BM_KH (BM, MC, ZJF, DXJF, SYJF, JSRJF) values (?, ?, 0, 0, 0, 0)"),
                     {Introducer, QStringLiteral("介绍人")});

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    dm->db().execute(removeAdded, added);
    return 0;
}
