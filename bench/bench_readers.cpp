// Readers of files from outside on their largest sound inputs: one iteration reads one file
// whole. A settings file of the largest size read (1 MB, its [pg] section 100,000 lines of
// comments and keys) and a workbook of 200,000 rows, each with its own shared string.
#include "core/datamodule.h"
#include "core/inifile.h"
#include "core/sheetreader.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

namespace {

// Set by main before any benchmark runs; both file builders write into it, and the folder and its
// files are removed when main's QTemporaryDir goes out of scope.
QTemporaryDir *folder = nullptr;

QString settingsFile()
{
    // Built on the first call only and reused after that, so writing the file never falls inside a
    // timed loop.
    static const QString path = [] {
        const QString p = folder->filePath(QStringLiteral("Default.ini"));
        QByteArray text = "[dl]\r\nUser=sa\r\n[pg]\r\n";
        // Each pass adds a comment line and a key line, so 50,000 passes give the 100,000 lines of
        // the [pg] section.
        for (int i = 0; i < 50000; ++i)
            text += ";\r\nk" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
        // These keys come after every generated line, so a reader has to go through the whole
        // section to reach them.
        text += "host=db\r\ndbname=shop\r\n";
        QFile f(p);
        if (f.open(QIODevice::WriteOnly))
            f.write(text.left(IniFile::MaxFileBytes));
        return p;
    }();
    return path;
}

QString workbook()
{
    static const QString path = [] {
        const QString p = folder->filePath(QStringLiteral("book.xlsx"));
        QByteArray sheet = "<worksheet><sheetData>";
        QByteArray shared = "<sst>";
        for (int r = 0; r < 200000; ++r) {
            // Row r's first cell is shared string index r and its second an inline number, so
            // every row points at a string of its own.
            sheet += "<row><c t=\"s\"><v>" + QByteArray::number(r) + "</v></c><c><v>" + QByteArray::number(r) + "</v></c></row>";
            shared += "<si><t>goods " + QByteArray::number(r) + "</t></si>";
        }
        sheet += "</sheetData></worksheet>";
        shared += "</sst>";
        zipFile zip = zipOpen64(QFile::encodeName(p).constData(), APPEND_STATUS_CREATE);
        // The workbook names the sheet "s" under rId1, and the relationships map rId1 to the
        // worksheet entry; readXlsx looks the sheet up by that name.
        const QList<QPair<const char *, QByteArray>> entries{
            {"xl/workbook.xml", R"(<workbook xmlns:r="r"><sheets><sheet name="s" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
            {"xl/_rels/workbook.xml.rels", R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)"},
            {"xl/worksheets/sheet1.xml", sheet},
            {"xl/sharedStrings.xml", shared}};
        for (const auto &[name, bytes] : entries) {
            zipOpenNewFileInZip(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6);
            zipWriteInFileInZip(zip, bytes.constData(), unsigned(bytes.size()));
            zipCloseFileInZip(zip);
        }
        zipClose(zip, nullptr);
        return p;
    }();
    return path;
}

void BM_SettingsLongSection(benchmark::State &state)
{
    const QString path = settingsFile();
    for (auto _ : state) {
        const ServerAddress server = TDM_CS::serverIn(path);
        benchmark::DoNotOptimize(server.host);
    }
}
BENCHMARK(BM_SettingsLongSection)->Unit(benchmark::kMillisecond);

void BM_SettingsOneValue(benchmark::State &state)
{
    const QString path = settingsFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(IniFile::read(path, QStringLiteral("pg"), QStringLiteral("dbname")));
}
BENCHMARK(BM_SettingsOneValue)->Unit(benchmark::kMillisecond);

void BM_WorkbookSharedStrings(benchmark::State &state)
{
    const QString path = workbook();
    qint64 rows = 0;
    for (auto _ : state) {
        // Reset so the counter gives one read's rows (200,000) and not the sum over all
        // iterations.
        rows = 0;
        SheetReader::readXlsx(path, QStringLiteral("s"), [&](int, const QVector<SheetReader::Cell> &) { ++rows; });
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_WorkbookSharedStrings)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    folder = &dir;
    // Takes the benchmark's own command-line flags before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
