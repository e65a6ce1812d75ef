// Loading and saving a 200-line sales document with the shared document rules, on the benchmark
// shop: a year of sales (1,000,000 lines) already in XSD_MX.
#include "bench/support/benchshop.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/documentkinds.h"
#include "core/messages.h"
#include "core/settings.h"
#include "rules/documents/documentrecord.h"
#include "tests/support/scriptedresponder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>
#include <memory>

namespace {

constexpr int Lines = 200;
// The administrator's numbers: the generated documents are the handlers'.
const QString StoredNumber = QStringLiteral("2026063085300001");
const QString NewNumber = QStringLiteral("2026063085300002");

TDM_CS *dm = nullptr;
QVector<QSqlRecord> goodsRows;

DocumentKind salesKind()
{
    return *DocumentKinds::find(QStringLiteral("XSD"));
}

void removeDocument(const QString &number)
{
    dm->db().execute(QStringLiteral("delete from XSD_MX where ID=?"), {number});
    dm->db().execute(QStringLiteral("delete from XSD_ZB where ID=?"), {number});
}

// A new document under `number` with a walk-in customer and 200 lines priced at retail, the
// fields the sales form fills from the goods and the stock row.
void fillNewDocument(DocumentRecord &doc, const QString &number)
{
    doc.load(number);
    doc.setHeader(QStringLiteral("KHBM"), QStringLiteral("999"));
    doc.setHeader(QStringLiteral("KHMC"), QStringLiteral("零售客户"));
    doc.setHeader(QStringLiteral("JBR"), dm->CurrentUserName);
    doc.setHeader(QStringLiteral("ZDR"), dm->CurrentUserName);
    doc.setHeader(QStringLiteral("SJ"), QStringLiteral("10:30"));
    DocumentLines &lines = doc.lines();
    for (const QSqlRecord &g : goodsRows) {
        const int row = lines.insertLine(lines.count());
        const double price = g.value(QStringLiteral("LSJ")).toDouble();
        const double cost = g.value(QStringLiteral("CBJJ")).toDouble();
        const auto set = [&](const char *field, const QVariant &value) {
            lines.setValueQuietly(row, QLatin1String(field), value);
        };
        set("ID", number);
        for (const char *field : {"SPBM", "SPMC", "TXM", "XH", "DW", "SCCJ", "SCPH", "YXQZ", "TDZ", "TJF", "JFGZ"})
            set(field, g.value(QLatin1String(field)));
        set("ZQDJ", price);
        set("SL", 1.0);
        set("ZK", 1.0);
        set("DJ", price);
        set("JJ", cost);
        set("ML", price - cost);
        set("TJFJE", price);
        set("MXJF", price);
        lines.setValue(row, QStringLiteral("JE"), price); // the totals follow
    }
}

bool saved(DocumentRecord &doc, benchmark::State &state)
{
    ScriptedResponder responder;
    if (doc.save() && responder.messages().isEmpty())
        return true;
    state.SkipWithError(qPrintable(QStringLiteral("save: ") + responder.lastText()));
    return false;
}

void BM_LoadSalesDocument(benchmark::State &state)
{
    DocumentRecord doc(*dm, salesKind());
    for (auto _ : state) {
        doc.load(StoredNumber);
        benchmark::DoNotOptimize(doc.lines().count());
    }
    if (doc.lines().count() != Lines)
        state.SkipWithError("the stored document did not load");
}
BENCHMARK(BM_LoadSalesDocument)->Unit(benchmark::kMillisecond);

// The save of a stored document: header updated, its lines deleted and written again.
void BM_SaveSalesDocument(benchmark::State &state)
{
    DocumentRecord doc(*dm, salesKind());
    doc.load(StoredNumber);
    int k = 0;
    for (auto _ : state) {
        doc.lines().setValue(k % Lines, QStringLiteral("BZ"), QStringLiteral("改%1").arg(k));
        ++k;
        if (!saved(doc, state))
            break;
    }
}
BENCHMARK(BM_SaveSalesDocument)->Unit(benchmark::kMillisecond);

// The first save of a new number, as at the till: checks that no document holds the number,
// inserts header and lines and confirms the number.
void BM_SaveNewSalesDocument(benchmark::State &state)
{
    DocumentRecord doc(*dm, salesKind());
    for (auto _ : state) {
        state.PauseTiming();
        removeDocument(NewNumber);
        fillNewDocument(doc, NewNumber);
        state.ResumeTiming();
        if (!saved(doc, state))
            break;
    }
    removeDocument(NewNumber);
}
BENCHMARK(BM_SaveNewSalesDocument)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BenchShop shop;
    if (!shop.open(&argc, argv))
        return 1;
    dm = &shop.dm();
    dm->CurrentUserCode = QStringLiteral("853");
    dm->CurrentUserName =
        dm->db().scalar(QStringLiteral("select MC from BM_YG where BM=?"), {dm->CurrentUserCode}).toString();

    // Goods from the middle of the list, each with its stock row.
    goodsRows = dm->db().rows(QStringLiteral("select s.BM as SPBM, s.MC as SPMC, s.TXM, s.XH, s.DW, s.SCCJ, s.LSJ, "
                                             "s.TDZ, s.TJF, s.JFGZ, k.SCPH, k.YXQZ, k.CBJJ from BM_SP s "
                                             "join KC_KCDTB k on k.SPBM = s.BM where s.BM >= '00100000' "
                                             "order by s.BM limit ?"),
                              {Lines});
    if (goodsRows.size() != Lines)
        return BenchShop::fail(QStringLiteral("the benchmark shop has too few goods"));
    // Left over when an earlier run stopped half-way.
    removeDocument(StoredNumber);
    removeDocument(NewNumber);
    {
        ScriptedResponder responder;
        DocumentRecord doc(*dm, salesKind());
        fillNewDocument(doc, StoredNumber);
        if (!doc.save())
            return BenchShop::fail(QStringLiteral("cannot save the document: ") + responder.lastText());
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    removeDocument(StoredNumber);
    return 0;
}
