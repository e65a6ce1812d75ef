// The birthday and lost-customer reminders on the benchmark shop's 100,000 members: one
// iteration is one press of "查询[&H]", the members counted and the first page of the list read.
#include "bench/support/benchshop.h"
#include "core/clock.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/pagedtablelist.h"
#include "core/settings.h"
#include "rules/members/memberreminders.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>
#include <memory>

namespace {

TDM_CS *dm = nullptr;

const QStringList Fields{"BM", "MC", "LJ", "XB", "DH", "QQ", "SR", "SRBAK", "DW", "DZ", "JG", "ZK", "ZJF", "DXJF",
                        "SYJF", "LJXF", "ZHQK", "ZHYE", "BZ"};

void run(benchmark::State &state, const MemberReminders::Query &q)
{
    PagedTableList list;
    for (auto _ : state)
        list.load(dm->db(), QStringLiteral("BM_KH"), Fields, QStringLiteral("BM"), q.condition, q.values);
    state.counters["members"] = list.totalCount();
}

void BM_Birthdays(benchmark::State &state)
{
    run(state, MemberReminders::birthdayList(Clock::today(), int(state.range(0))));
}
BENCHMARK(BM_Birthdays)->Arg(30)->Arg(180)->Unit(benchmark::kMillisecond);

// 2023-03-10 runs from lunar 02-19 into the leap second month: two lunar ranges.
void BM_BirthdaysIntoLeapMonth(benchmark::State &state)
{
    run(state, MemberReminders::birthdayList(QDate(2023, 3, 10), 30));
}
BENCHMARK(BM_BirthdaysIntoLeapMonth)->Unit(benchmark::kMillisecond);

void BM_LostCustomers(benchmark::State &state)
{
    run(state, MemberReminders::lostCustomerList(Clock::today(), int(state.range(0))));
}
BENCHMARK(BM_LostCustomers)->Arg(365)->Arg(30)->Unit(benchmark::kMillisecond);

// Scrolling the 365-day list of lost customers to its end, page by page.
void BM_LostCustomersToTheEnd(benchmark::State &state)
{
    const MemberReminders::Query q = MemberReminders::lostCustomerList(Clock::today(), 365);
    PagedTableList list;
    for (auto _ : state) {
        list.load(dm->db(), QStringLiteral("BM_KH"), Fields, QStringLiteral("BM"), q.condition, q.values);
        while (list.canFetchMore({}))
            list.fetchMore({});
    }
    state.counters["members"] = list.count();
}
BENCHMARK(BM_LostCustomersToTheEnd)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BenchShop shop;
    if (!shop.open(&argc, argv))
        return 1;
    dm = &shop.dm();

    // The generated members keep solar birthdays only; every tenth gets a lunar one for the run
    // (the same month and day), and loses it again afterwards.
    const QString lunarMembers = QStringLiteral("BM like '%7'");
    dm->db().execute(QStringLiteral("update BM_KH set SRBAK = SR where ") + lunarMembers);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    dm->db().execute(QStringLiteral("update BM_KH set SRBAK = null where ") + lunarMembers);
    return 0;
}
