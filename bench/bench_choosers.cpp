// The choosers' filter box on a large shop: 200,000 goods and 200,000 stock rows in a temporary
// database. One iteration is one keystroke that changes the filter text.
#include "core/database.h"
#include "core/goodschoosers.h"
#include "core/partnerchoosers.h"
#include "tests/support/testenv.h"
#include "ui/choosers/txzkh.h"
#include "ui/choosers/txzsp.h"
#include "ui/choosers/txzsp_xs.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QSqlQuery>

#include <memory>

namespace {
constexpr int Rows = 200000;

TestHome *home = nullptr;

const char *const Syllables[] = {"A", "B", "C", "D", "G", "H", "J", "K", "L", "M", "N", "P", "S", "T", "W", "X", "Y", "Z"};

// Goods i: code 8 digits, a Chinese name, pinyin of four capitals, a 13-digit barcode, one of 50
// categories; one stock row per goods, every tenth with quantity 0.
void generate(Database &db)
{
    Transaction t(db);
    for (int c = 0; c < 50; ++c)
        db.execute(QStringLiteral("insert into BM_SPLB (BM, MC) values (?, ?)"),
                   {QStringLiteral("%1").arg(c, 2, 10, QLatin1Char('0')), QStringLiteral("类别%1").arg(c)});
    QSqlQuery goods(db.handle());
    goods.prepare(QStringLiteral("insert into BM_SP (BM, MC, TXM, JP, LB, LSJ, JJ) values (?, ?, ?, ?, ?, ?, ?)"));
    QSqlQuery stock(db.handle());
    stock.prepare(QStringLiteral("insert into KC_KCDTB (SPBM, SCPH, YXQZ, KCSL, KCJE, CBJJ) values (?, ?, ?, ?, ?, ?)"));
    QSqlQuery customers(db.handle());
    customers.prepare(QStringLiteral("insert into BM_KH (BM, MC, JP, DH, KH) values (?, ?, ?, ?, ?)"));
    for (int i = 0; i < Rows; ++i) {
        const QString code = QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0'));
        QString jp;
        for (int k = 0, v = i * 7919; k < 4; ++k, v /= 18)
            jp += QLatin1String(Syllables[v % 18]);
        goods.addBindValue(code);
        goods.addBindValue(QStringLiteral("商品名称第%1号").arg(i));
        goods.addBindValue(QStringLiteral("69%1").arg(i * 37, 11, 10, QLatin1Char('0')));
        goods.addBindValue(jp);
        goods.addBindValue(QStringLiteral("%1").arg(i % 50, 2, 10, QLatin1Char('0')));
        goods.addBindValue(9.9);
        goods.addBindValue(5.5);
        goods.exec();
        stock.addBindValue(code);
        stock.addBindValue(QStringLiteral("P%1").arg(i));
        stock.addBindValue(QStringLiteral("2026-01-01 00:00:00"));
        stock.addBindValue(i % 10 == 0 ? 0 : i % 97);
        stock.addBindValue(double(i % 97) * 5.5);
        stock.addBindValue(5.5);
        stock.exec();
        customers.addBindValue(code);
        customers.addBindValue(QStringLiteral("会员%1").arg(i));
        customers.addBindValue(jp);
        customers.addBindValue(QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0')));
        customers.addBindValue(QStringLiteral("K%1").arg(i));
        customers.exec();
    }
    t.commit();
}

// Keystrokes that do not narrow each other, so every one searches all rows.
const QString Keys[] = {QStringLiteral("ab"), QStringLiteral("12"), QStringLiteral("名称第1"), QStringLiteral("zx")};

template <class List>
void filterKeystroke(benchmark::State &state, List &list)
{
    int k = 0;
    for (auto _ : state) {
        list.setFilterText(Keys[k++ % 4]);
        benchmark::DoNotOptimize(list.count());
    }
    state.counters["rows"] = list.totalCount();
}

void BM_GoodsTreeFilterKeystroke(benchmark::State &state)
{
    GoodsTreeChooserList list;
    list.reload(home->dm().db(), GoodsChooserTree::RootKey);
    filterKeystroke(state, list);
}
BENCHMARK(BM_GoodsTreeFilterKeystroke)->Unit(benchmark::kMillisecond);

void BM_StockTreeFilterKeystroke(benchmark::State &state)
{
    StockTreeChooserList list;
    list.reload(home->dm().db(), GoodsChooserTree::RootKey, true);
    filterKeystroke(state, list);
}
BENCHMARK(BM_StockTreeFilterKeystroke)->Unit(benchmark::kMillisecond);

void BM_CustomerFilterKeystroke(benchmark::State &state)
{
    CustomerChooserList list;
    list.reload(home->dm().db());
    list.readRest();
    filterKeystroke(state, list);
}
BENCHMARK(BM_CustomerFilterKeystroke)->Unit(benchmark::kMillisecond);

// Typing on: each key adds a character to the text, so the search looks only at the rows kept.
void BM_StockTreeTypingOn(benchmark::State &state)
{
    StockTreeChooserList list;
    list.reload(home->dm().db(), GoodsChooserTree::RootKey, true);
    const QString word = QStringLiteral("名称第12");
    int k = 0;
    for (auto _ : state) {
        list.setFilterText(word.left(k++ % word.size() + 1));
        benchmark::DoNotOptimize(list.count());
    }
}
BENCHMARK(BM_StockTreeTypingOn)->Unit(benchmark::kMillisecond);

// The same keystroke in the chooser window: the filter box, the shared grid over the list, and
// the repaint of the shown rows.
template <class Chooser>
void windowKeystroke(benchmark::State &state)
{
    Chooser chooser(home->dm());
    chooser.show();
    QApplication::processEvents();
    chooser.list().readRest(); // what a list read by pages reads while the cashier looks
    int k = 0;
    for (auto _ : state) {
        chooser.filterBox()->setText(Keys[k++ % 4]);
        QApplication::processEvents();
    }
    chooser.hide();
}
BENCHMARK_TEMPLATE(windowKeystroke, TXZSP)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(windowKeystroke, TXZSP_XS)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(windowKeystroke, Txzkh)->Unit(benchmark::kMillisecond);

// Backspace to an empty box and a first key again: every row shown, then a few.
void BM_StockTreeWindowClearAndType(benchmark::State &state)
{
    TXZSP_XS chooser(home->dm());
    chooser.show();
    QApplication::processEvents();
    int k = 0;
    for (auto _ : state) {
        chooser.filterBox()->setText(k++ % 2 ? QStringLiteral("a") : QString());
        QApplication::processEvents();
    }
    chooser.hide();
}
BENCHMARK(BM_StockTreeWindowClearAndType)->Unit(benchmark::kMillisecond);

// Showing a tree chooser loads its list once.
void BM_StockTreeLoad(benchmark::State &state)
{
    StockTreeChooserList list;
    for (auto _ : state) {
        list.reload(home->dm().db(), GoodsChooserTree::RootKey, false);
        benchmark::DoNotOptimize(list.count());
    }
}
BENCHMARK(BM_StockTreeLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

// A quick chooser opened by typed text searches the stock rows in the database.
void BM_QuickStockOpen(benchmark::State &state)
{
    QuickStockChooserList list;
    for (auto _ : state) {
        list.reloadFor(home->dm().db(), QStringLiteral("txsd"), QStringLiteral("abz"));
        benchmark::DoNotOptimize(list.count());
    }
}
BENCHMARK(BM_QuickStockOpen)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto testHome = std::make_unique<TestHome>();
    home = testHome.get();
    generate(home->dm().db());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
