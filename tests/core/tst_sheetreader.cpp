/*
 * Tests the spreadsheet reader on workbooks built here: .xlsx books zipped with minizip from
 * worksheet and shared-string XML written inline, and .xls streams assembled record by record.
 * readRows turns each row the reader reports into a line such as "4: 1=n:2 26=n:27" and adds
 * "failed" when the reader returns false, so expectations compare as string lists. Row numbers in
 * these lines count from 0, and a cell's column is its index in the row's vector. Damaged,
 * oversized and crafted files go through refusedWithinBounds, which reads them in a child under
 * runBounded's memory and time limits and passes only when the read fails with the expected error.
 */
#include "core/sheetreader.h"
#include "tests/support/boundedrun.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <sys/wait.h>

namespace {

// Namespace attributes shared by the root elements of the worksheet, the workbook and the shared
// strings part.
const QByteArray ns = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                      R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";

QByteArray worksheet(const QByteArray &sheetData)
{
    // The sheet's XML is pasted in unchanged, so a cut-off or crossed fragment stays broken inside
    // an otherwise well-formed wrapper.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<worksheet " + ns + ">" + sheetData
           + "</worksheet>";
}

// A workbook of one sheet "sheet1" whose sheet (and shared strings, when given) hold the XML
// as another program writes it.
bool writeBook(const QString &path, const QByteArray &sheet, const QByteArray &shared = {})
{
    // APPEND_STATUS_CREATE starts a new archive, so calling writeBook again on the same path
    // replaces the earlier book, as limitsLeaveSoundWorkbooks does.
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    // The workbook names one sheet, sheet1, whose relationship rId1 points at
    // worksheets/sheet1.xml; this chain is how the reader finds the sheet asked for by name.
    QList<QPair<const char *, QByteArray>> entries{
        {"xl/workbook.xml", "<?xml version=\"1.0\"?><workbook " + ns
                                + "><sheets><sheet name=\"sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", sheet},
    };
    // A default QByteArray is null, so callers passing QByteArray() get a book with no shared
    // strings part at all.
    if (!shared.isNull())
        entries.append({"xl/sharedStrings.xml", "<?xml version=\"1.0\"?><sst " + ns + ">" + shared + "</sst>"});
    bool ok = true;
    for (const auto &[name, data] : entries) {
        // Once a step fails, the && chain stops further zip calls, while the loop runs on
        // harmlessly to its end.
        ok = ok && zipOpenNewFileInZip(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6) == ZIP_OK
             && zipWriteInFileInZip(zip, data.constData(), unsigned(data.size())) == ZIP_OK
             && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose runs even after a failed entry, so the handle is released; its result and the
    // entries' result must both be ZIP_OK.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// Each row as "row: column=kind:text ...", kinds n (number), t (text) and e (a formula's error),
// empty cells left out.
QStringList readRows(const QString &path, QString *error, bool oldFormat = false)
{
    QStringList rows;
    // Picks one of the two readers by format; both take the path, the sheet name, a per-row
    // callback and the error out-parameter.
    const bool ok = (oldFormat ? SheetReader::readXls : SheetReader::readXlsx)(
        path, QStringLiteral("sheet1"),
        [&](int row, const QVector<SheetReader::Cell> &cells) {
            // The reader's row index counts from 0: a row with r="1" prints as 0.
            QString line = QString::number(row) + QLatin1Char(':');
            for (int c = 0; c < cells.size(); ++c) {
                const SheetReader::Cell &cell = cells.at(c);
                // Empty cells are skipped but the others keep their index c, so gaps show, as in
                // "0: 2=n:3".
                if (cell.kind == SheetReader::Cell::Kind::Empty)
                    continue;
                // Only Number, Error and the rest are told apart, so booleans show as n and
                // formula strings as t.
                line += QStringLiteral(" %1=%2:%3")
                            .arg(c)
                            .arg(cell.kind == SheetReader::Cell::Kind::Number  ? QLatin1Char('n')
                                 : cell.kind == SheetReader::Cell::Kind::Error ? QLatin1Char('e')
                                                                               : QLatin1Char('t'))
                            .arg(cell.text());
            }
            rows << line;
        },
        error);
    // "failed" comes after any rows already read, so a read that fails midway shows its rows and
    // then "failed", which lastRow picks up.
    if (!ok)
        rows << QStringLiteral("failed");
    return rows;
}

// The last row read, or "failed"; empty when the file held no row.
QString lastRow(const QStringList &rows)
{
    return rows.isEmpty() ? QString() : rows.constLast();
}

// Reads `path` in a child with `extraBytes` more address space and two minutes: true when the
// reader refused it with an error `accepted` takes; `how` tells otherwise.
bool refusedWithinBounds(const QString &path, bool oldFormat, qint64 extraBytes,
                         const std::function<bool(const QString &)> &accepted, QString *how)
{
    // Two minutes and extraBytes of extra address space; the check runs inside the bounded run, so
    // a reader that swells or dies fails this test alone.
    return runBounded(extraBytes, 120, [&] {
        QString error;
        const QStringList rows = readRows(path, &error, oldFormat);
        // Passes only when the read failed and the error text is one accepted takes; otherwise the
        // error and the first three rows go to the log.
        if (lastRow(rows) != QLatin1String("failed") || !accepted(error)) {
            qWarning().noquote() << error << rows.mid(0, 3);
            return false;
        }
        return true;
    }, how);
}

// An old BIFF2 worksheet stream, as FreeXL reads it without a compound file around it.
QByteArray biff2(const QList<QPair<quint16, QByteArray>> &records)
{
    // Each record is its 16-bit type and 16-bit data length, low byte first, followed by the data.
    auto record = [](quint16 type, const QByteArray &data) {
        QByteArray out;
        out.append(char(type & 0xFF)).append(char(type >> 8));
        out.append(char(data.size() & 0xFF)).append(char(data.size() >> 8));
        return out + data;
    };
    // The stream opens with two fixed records and closes with one of no data; the caller's records
    // go between them in the order given.
    QByteArray out = record(0x0009, QByteArray("\x02\x00\x10\x00", 4));
    out += record(0x0042, QByteArray("\xE4\x04", 2)); // code page 1252
    for (const auto &[type, data] : records)
        out += record(type, data);
    return out + record(0x000A, {});
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // True only when the file opened and every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestSheetReader : public QObject
{
    Q_OBJECT
private slots:
    void cells_data()
    {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QByteArray>("shared");
        QTest::addColumn<QStringList>("rows");
        // Shared index 1 joins its rich runs into 红茶 and leaves out the phonetic run's hong; index
        // 0 is 饮料; index 7 lies past the two strings and reads as empty text.
        QTest::newRow("shared strings, rich runs and phonetic runs")
            << QByteArray(R"(<sheetData><row r="1"><c r="A1" t="s"><v>1</v></c><c r="B1" t="s"><v>0</v></c>)"
                          R"(<c r="C1" t="s"><v>7</v></c></row></sheetData>)")
            << QByteArray("<si><t>饮料</t></si><si><r><rPr><b/></rPr><t>红</t></r><r><t>茶</t></r>"
                          "<rPh sb=\"0\" eb=\"1\"><t>hong</t></rPh></si>")
            << QStringList{"0: 0=t:红茶 1=t:饮料 2=t:"};
        // Inline runs join into ab, 0001 stays text with its leading zeros, and an inline string
        // with no content reads as empty text.
        QTest::newRow("inline strings, as libxlsxwriter and LibreOffice write them")
            << QByteArray(R"(<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>0001</t></is></c>)"
                          R"(<c r="B1" t="inlineStr"><is><r><t>a</t></r><r><t>b</t></r></is></c>)"
                          R"(<c r="C1" t="inlineStr"/></row></sheetData>)")
            << QByteArray() << QStringList{"0: 0=t:0001 1=t:ab 2=t:"};
        // Only what lies inside <t> counts, so the newlines and indentation around <is>, <v> and
        // <si> add nothing.
        QTest::newRow("whitespace between the elements of a string is no text")
            << QByteArray("<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\">\n  <is>\n    <t>x</t>\n  </is>\n</c>"
                          "<c r=\"B1\" t=\"s\">\n  <v>0</v>\n</c></row></sheetData>")
            << QByteArray("\n  <si>\n    <t>y</t>\n  </si>") << QStringList{"0: 0=t:x 1=t:y"};
        // Row r="2" prints as 1. t="b" reads as the number 1, and a formula's cached value is
        // kept. The styled 45000.5 stays a number, not a date, and -2.5E-3 keeps its written form.
        // An empty formula string is empty text. G2 has a style but no value, so column 6 is left
        // out, and #VALUE! in an inline string stays text.
        QTest::newRow("booleans, formula strings, errors, dates as styled numbers")
            << QByteArray(R"(<sheetData><row r="2"><c r="A2" t="b"><v>1</v></c>)"
                          R"(<c r="B2" t="str"><f>A1&amp;"x"</f><v>1x</v></c><c r="C2" t="e"><f>1/0</f><v>#DIV/0!</v></c>)"
                          R"(<c r="D2" s="1"><v>45000.5</v></c><c r="E2" t="n"><v>-2.5E-3</v></c>)"
                          R"(<c r="F2" t="str"><f>""</f><v></v></c><c r="G2" s="3"/>)"
                          R"(<c r="H2" t="inlineStr"><is><t>#VALUE!</t></is></c><c r="I2" t="e"><v>#N/A</v></c></row></sheetData>)")
            << QByteArray() << QStringList{"1: 0=n:1 1=t:1x 2=e:#DIV/0! 3=n:45000.5 4=n:-2.5E-3 5=t: 7=t:#VALUE! 8=e:#N/A"};
        // C1 gives column 2; the lower-case b5 gives column 1. A cell without r follows the one
        // before it (2) and AA5 gives 26. A row without r follows row 5 as index 5, and the empty
        // row 9 still appears as "8:".
        QTest::newRow("missing cells and rows by reference, and cells without one")
            << QByteArray(R"(<sheetData><row r="1" spans="1:3"><c r="C1"><v>3</v></c></row>)"
                          R"(<row r="5"><c r="b5"><v>2</v></c><c><v>3</v></c><c r="AA5"><v>27</v></c></row>)"
                          R"(<row><c><v>1</v></c></row><row r="9"/></sheetData>)")
            << QByteArray() << QStringList{"0: 2=n:3", "4: 1=n:2 2=n:3 26=n:27", "5: 0=n:1", "8:"};
        // Named and numeric references decode, including &#x1F600; above the BMP. xml:space keeps
        // the spaces, CRLF and a lone CR both become LF, and CDATA is taken literally. The comment
        // and the processing instruction add nothing.
        QTest::newRow("references, line ends, CDATA and kept spaces")
            << QByteArray("<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&lt;a&amp;b&gt; &quot;&apos;"
                          "&#20013;&#x6587;&#x1F600;</t></is></c>"
                          "<c r=\"B1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">  two\r\nlines\r  </t></is></c>"
                          "<c r=\"C1\" t=\"inlineStr\"><is><t><![CDATA[<&>]]></t></is></c>"
                          "<!-- a comment --><?pi data?></row></sheetData>")
            << QByteArray() << QStringList{"0: 0=t:<a&b> \"'中文\U0001F600 1=t:  two\nlines\n   2=t:<&>"};
        // Prefixed element names, single-quoted attributes, and a > inside an attribute value that
        // must not end the tag.
        QTest::newRow("prefixed names and attributes in single quotes")
            << QByteArray("<x:sheetData xmlns:x='http://schemas.openxmlformats.org/spreadsheetml/2006/main'>"
                          "<x:row r='3'><x:c r='B3' t='inlineStr'><x:is><x:t>p</x:t></x:is></x:c>"
                          "<x:c r='C3' t='s' x:note='a>b'><x:v>0</x:v></x:c></x:row></x:sheetData>")
            << QByteArray("<si><t>q</t></si>") << QStringList{"2: 1=t:p 2=t:q"};
    }
    void cells()
    {
        QFETCH(QByteArray, sheet);
        QFETCH(QByteArray, shared);
        QFETCH(QStringList, rows);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("book.xlsx"));
        QVERIFY(writeBook(path, worksheet(sheet), shared));
        QString error;
        QCOMPARE(readRows(path, &error), rows);
        // A successful read leaves the error text empty.
        QCOMPARE(error, QString());
    }

    // Texts and rows far longer than what is inflated at a time read whole.
    void longTexts()
    {
        // Each repetition is 14 bytes (9 for 长文本, 5 for &amp;), so a long cell holds 280000 bytes
        // of XML.
        const QByteArray text = QByteArray("长文本&amp;").repeated(20000);
        QByteArray sheet = "<sheetData>";
        // Rows 1000, 2000 and 3000 carry the long text and the rest a single x, so the long cells
        // sit between many short rows.
        for (int r = 1; r <= 3000; ++r)
            sheet += QStringLiteral(R"(<row r="%1"><c r="A%1"><v>%1</v></c><c r="B%1" t="inlineStr"><is><t>)")
                         .arg(r)
                         .toUtf8()
                     + (r % 1000 == 0 ? text : QByteArray("x")) + "</t></is></c></row>";
        sheet += "</sheetData>";
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.xlsx"));
        QVERIFY(writeBook(path, worksheet(sheet)));
        // What the reader should give after decoding &amp; to &.
        const QString expected = QStringLiteral("长文本&").repeated(20000);
        int rows = 0;
        QString error;
        QVERIFY(SheetReader::readXlsx(
            path, QStringLiteral("sheet1"),
            [&](int row, const QVector<SheetReader::Cell> &cells) {
                // The callback gets rows in order from 0 with none skipped; rows counts them.
                QCOMPARE(row, rows);
                ++rows;
                // rows has just been incremented, so column A holds the 1-based row number written
                // into the sheet.
                QCOMPARE(cells.at(0).text(), QString::number(rows));
                QCOMPARE(cells.at(1).text(), rows % 1000 == 0 ? expected : QStringLiteral("x"));
            },
            &error));
        QCOMPARE(rows, 3000);
    }

    // A text longer than a cell can hold, as a small file that inflates to it: read up to the
    // reader's bound and marked as cut, and the cells after it read as they are.
    void textsPastTheCellAreCut_data()
    {
        QTest::addColumn<bool>("shared");
        QTest::addColumn<QByteArray>("filler"); // repeated past the bound
        QTest::newRow("inline") << false << QByteArray("名");
        QTest::newRow("shared") << true << QByteArray("名");
        QTest::newRow("inline, references") << false << QByteArray("a&amp;b\r\n");
    }
    void textsPastTheCellAreCut()
    {
        QFETCH(bool, shared);
        QFETCH(QByteArray, filler);
        // The filler as read back: &amp; becomes & and CRLF becomes LF, so "a&amp;b\r\n" reads as
        // the 4 bytes a&b\n.
        const QString expected = QString::fromUtf8(filler).replace(QStringLiteral("&amp;"), QStringLiteral("&"))
                                     .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // The repeat count is MaxCellBytes divided by the decoded unit's UTF-8 size, plus 2, so
        // the decoded text passes the bound by at least one unit; 名 is 3 bytes, so MaxCellBytes /
        // 3 + 2 copies.
        const QByteArray huge = filler.repeated(SheetReader::MaxCellBytes / expected.toUtf8().size() + 2);
        // In the shared case B1 points at shared string 0, which holds the huge text.
        const QByteArray second = shared ? QByteArray(R"(<c r="B1" t="s"><v>0</v></c>)")
                                         : "<c r=\"B1\" t=\"inlineStr\"><is><t>" + huge + "</t></is></c>";
        const QByteArray sheet = worksheet(R"(<sheetData><row r="1"><c r="A1"><v>7</v></c>)" + second
                                           + R"(<c r="C1" t="inlineStr"><is><t>后</t></is></c></row>)"
                                             R"(<row r="2"><c r="A2" t="inlineStr"><is><t>短</t></is></c></row></sheetData>)");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("huge.xlsx"));
        QVERIFY(writeBook(path, sheet, shared ? "<si><t>" + huge + "</t></si>" : QByteArray()));
        // The repeated filler compresses well, so the file stays under a twentieth of MaxCellBytes
        // and the bound is reached only while inflating.
        QVERIFY(QFileInfo(path).size() < SheetReader::MaxCellBytes / 20);
        QStringList rows;
        QString error;
        QVERIFY2(SheetReader::readXlsx(
                     path, QStringLiteral("sheet1"),
                     [&](int row, const QVector<SheetReader::Cell> &cells) {
                         if (row == 0) {
                             QCOMPARE(cells.size(), 3);
                             QVERIFY(!cells.at(0).cut);
                             QVERIFY(cells.at(1).cut);
                             // The kept bytes stay within the bound and lose fewer than 8 to it,
                             // the room needed to end on a character or unit boundary.
                             QVERIFY(cells.at(1).utf8.size() <= SheetReader::MaxCellBytes);
                             QVERIFY(cells.at(1).utf8.size() > SheetReader::MaxCellBytes - 8);
                             // Cut where a character begins, and read as the file's text begins.
                             const QString kept = cells.at(1).text();
                             QVERIFY(!kept.contains(QChar::ReplacementCharacter));
                             // At least 100 whole decoded units, with references and line ends
                             // handled as in short text.
                             QVERIFY(kept.startsWith(expected.repeated(100)));
                             QVERIFY(!cells.at(2).cut);
                             QCOMPARE(cells.at(2).text(), QStringLiteral("后"));
                         }
                         // Column A of each row: 7 and then 短, showing that row 2 still reads
                         // after the cut cell.
                         rows << cells.at(0).text();
                     },
                     &error),
                 qPrintable(error));
        // Both rows arrive, in order.
        QCOMPARE(rows, (QStringList{QStringLiteral("7"), QStringLiteral("短")}));
    }

    void brokenSheets_data()
    {
        QTest::addColumn<QByteArray>("sheet");
        // Drops the last 20 bytes, leaving the sheet unfinished; the row read before the break
        // does not turn the read into a success.
        QTest::newRow("cut off")
            << worksheet(R"(<sheetData><row r="1"><c r="A1"><v>1</v></c></row><row r="2"><c r="A2"><v>2</v></c>)")
                   .chopped(20);
        QTest::newRow("tags crossed") << worksheet(R"(<sheetData><row r="1"><c r="A1"><v>1</c></v></row></sheetData>)");
        // &nbsp; is not one of XML's predefined entities and nothing declares it.
        QTest::newRow("unknown reference")
            << worksheet(R"(<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&nbsp;</t></is></c></row></sheetData>)");
        // XFD is a spreadsheet's last column, 16384; XFE is one past it.
        QTest::newRow("column past XFD")
            << worksheet(R"(<sheetData><row r="1"><c r="XFE1"><v>1</v></c></row></sheetData>)");
        // Twelve letters give a column near 26^12, far beyond a 32-bit int; the expected error is
        // the same plain one.
        QTest::newRow("column of many letters")
            << worksheet(R"(<sheetData><row r="1"><c r="ZZZZZZZZZZZZ1"><v>1</v></c></row></sheetData>)");
        // 5 << 20 is 5 MiB of attribute value with no closing quote or >, and the comment below
        // likewise has 5 MiB with no -->.
        QTest::newRow("tag without end")
            << worksheet("<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\" x=\"" + QByteArray(5 << 20, 'a'));
        QTest::newRow("comment without end") << worksheet("<sheetData><!-- " + QByteArray(5 << 20, 'a'));
        // Kept while open, at each level: 64 levels of names of 4 MB would take 256 MB.
        QTest::newRow("element name past 1 KB")
            << worksheet("<sheetData><" + QByteArray(1025, 'a') + "/></sheetData>");
    }
    // A damaged sheet is refused with a reason, not read in part as if whole.
    void brokenSheets()
    {
        QFETCH(QByteArray, sheet);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("broken.xlsx"));
        QVERIFY(writeBook(path, sheet));
        QString error;
        QCOMPARE(lastRow(readRows(path, &error)), QStringLiteral("failed"));
        // These damaged sheets all give the bare reason, with no detail after it.
        QCOMPARE(error, QStringLiteral("文件已损坏"));
    }

    // Files made to take the memory: each is refused with the limit it passes, within a
    // fraction of what they took before (gigabytes); the worksheet's tags are generated here.
    void hostileWorkbooks_data()
    {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QByteArray>("shared");
        QTest::addColumn<QString>("expected");
        const QByteArray row = R"(<sheetData><row r="1"><c r="A1"><v>1</v></c></row>)";
        // Ten million <a> tags are 30 MB of XML; the read must stop when the nesting limit is
        // passed, not build them all.
        QTest::newRow("ten million elements nested")
            << worksheet(row + QByteArray("<a>").repeated(10000000)) << QByteArray()
            << QStringLiteral("文件已损坏：标记嵌套超过 64 层");
        // worksheet, sheetData and 63 <a> make 65 levels, one past 64, refused even though every
        // tag is closed.
        QTest::newRow("nesting one past the limit, closed")
            << worksheet(row + QByteArray("<a>").repeated(63) + QByteArray("</a>").repeated(63) + "</sheetData>")
            << QByteArray() << QStringLiteral("文件已损坏：标记嵌套超过 64 层");
        // Counted at what they cost: 16 bytes of place each, besides their text.
        QTest::newRow("eight million one-letter shared strings")
            << worksheet(row + "</sheetData>") << QByteArray("<si><t>a</t></si>").repeated(8000000)
            << QStringLiteral("文件已损坏：共享字符串超过 128 MB（每个字符串另计 16 字节）");
        // Even with no text: 9,000,000 × 16 = 144,000,000 bytes, above 134,217,728.
        QTest::newRow("nine million empty shared strings")
            << worksheet(row + "</sheetData>") << QByteArray("<si/>").repeated(9000000)
            << QStringLiteral("文件已损坏：共享字符串超过 128 MB（每个字符串另计 16 字节）");
        // The smallest and largest int, 0, one past 1048576, 2^32 + 1 (which would wrap to 1 in 32
        // bits), an exponent and a leading space; the error quotes each as written.
        for (const char *number : {"-2147483648", "2147483647", "0", "1048577", "4294967297", "1e3", " 5"}) {
            QTest::addRow("row number %s", number)
                << worksheet(QByteArray("<sheetData><row r=\"") + number + "\"><c><v>1</v></c></row></sheetData>")
                << QByteArray() << QStringLiteral("文件已损坏：行号“%1”不在 1 到 1048576 之间").arg(QLatin1String(number));
        }
    }
    void hostileWorkbooks()
    {
        QFETCH(QByteArray, sheet);
        QFETCH(QByteArray, shared);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("hostile.xlsx"));
        QVERIFY(writeBook(path, sheet, shared));
        // Under 2 MiB on disk, so all the size comes from inflating.
        QVERIFY(QFileInfo(path).size() < (2 << 20));
        // Releases the tens of megabytes built for the data row before the bounded read runs.
        sheet.clear();
        shared.clear();
        QString how;
        // 384 MiB of extra address space, far less than such files once took.
        QVERIFY2(refusedWithinBounds(path, false, qint64(384) << 20, [&](const QString &error) { return error == expected; }, &how),
                 qPrintable(how));
    }

    // The last row a spreadsheet has, rows without a number after it included, and shared
    // strings near the limit still read.
    void limitsLeaveSoundWorkbooks()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("book.xlsx"));
        // Row 1048575 followed by a row with no number, which becomes 1048576, the last allowed;
        // shared index 1 of 1,000,001 strings is the second a.
        QVERIFY(writeBook(path,
                          worksheet(R"(<sheetData><row r="1048575"/><row><c t="s"><v>1</v></c></row></sheetData>)"),
                          QByteArray("<si><t>a</t></si>").repeated(1000000) + "<si><t>末行</t></si>"));
        QString error;
        // The empty row prints as 1048574 and the numberless one as 1048575, counting from 0.
        QCOMPARE(readRows(path, &error), (QStringList{"1048574:", "1048575: 0=t:a"}));
        QCOMPARE(error, QString());
        // Rewrites the same path: row 1048576 is allowed, but the numberless row after it would be
        // 1048577.
        QVERIFY(writeBook(path, worksheet(R"(<sheetData><row r="1048576"/><row><c><v>1</v></c></row></sheetData>)")));
        QCOMPARE(lastRow(readRows(path, &error)), QStringLiteral("failed"));
        // The message names the row number the reader worked out, though the file never wrote it.
        QCOMPARE(error, QStringLiteral("文件已损坏：行号“1048577”不在 1 到 1048576 之间"));
    }

    // Old workbooks still read, FreeXL now running apart from the program.
    void oldWorkbooksRead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.xls"));
        // Row 0: the text "abc"; row 1: the whole number 7.
        QVERIFY(writeBytes(path, biff2({{0x0004, QByteArray("\0\0\0\0\0\0\0\x03" "abc", 11)},
                                        {0x0002, QByteArray("\x01\0\0\0\0\0\0\x07\0", 9)}})));
        QString error;
        QCOMPARE(readRows(path, &error, true), (QStringList{"0: 0=t:abc", "1: 0=n:7"}));
        QCOMPARE(error, QString());
        const QStringList rows =
            readRows(QStringLiteral(TALVORO_SOURCE_DIR "/tests/rules/maintenance/data/BM_SPLB.xls"), &error, true);
        QCOMPARE(error, QString());
        QVERIFY(rows.size() > 1 && rows.first().startsWith(QStringLiteral("0: 0=t:")));
        // A missing file fails with an error that names it.
        QVERIFY(lastRow(readRows(dir.filePath(QStringLiteral("missing.xls")), &error, true)) == QLatin1String("failed"));
        QVERIFY2(error.contains(QStringLiteral("missing.xls")), qPrintable(error));
    }

    // FreeXL converts a directory entry's name with the length the entry claims, up to 64 KB
    // read past a buffer of one sector: such a file is refused before FreeXL sees it.
    void directoryNamePastItsFieldIsRefused_data()
    {
        QTest::addColumn<int>("nameSize");
        QTest::newRow("64 KB") << 0xFFFF;
        QTest::newRow("one past the field") << 66;
        QTest::newRow("none") << 0;
    }
    void directoryNamePastItsFieldIsRefused()
    {
        QFETCH(int, nameSize);
        QFile sound(QStringLiteral(TALVORO_SOURCE_DIR "/tests/rules/maintenance/data/BM_SPLB.xls"));
        QVERIFY(sound.open(QIODevice::ReadOnly));
        QByteArray bytes = sound.readAll();
        // Two fields of the file's header, low byte first: the sector-size shift and the
        // directory's first sector number.
        const int shift = uchar(bytes.at(0x1E)) | uchar(bytes.at(0x1F)) << 8;
        const qint64 directory = qint64(uchar(bytes.at(0x30)) | uchar(bytes.at(0x31)) << 8 | uchar(bytes.at(0x32)) << 16) + 1;
        // The +1 steps over the first sector-sized block, which the header takes; for shift 9 and
        // directory sector 1 the offset is (2 << 9) + 64 = 1088.
        const qint64 at = (directory << shift) + 64; // the root entry's name length
        // The offset must lie inside the file before it is patched.
        QVERIFY(at + 2 <= bytes.size());
        // Writes the claimed name length, low byte first.
        bytes[at] = char(nameSize & 0xFF);
        bytes[at + 1] = char(nameSize >> 8);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("crafted.xls"));
        QVERIFY(writeBytes(path, bytes));
        // Each of 65535, 66 and 0 lies outside 2 to 64 bytes, and the message repeats the value
        // found.
        const QString expected = QStringLiteral("文件已损坏：目录项的名称长度 %1 不在 2 到 64 字节之间").arg(nameSize);
        QString how;
        // 256 MiB of extra address space and an exact message: the file has to be refused before
        // FreeXL reads it.
        QVERIFY2(refusedWithinBounds(path, true, qint64(256) << 20, [&](const QString &error) { return error == expected; }, &how),
                 qPrintable(how));
    }

    // 46 bytes on which FreeXL itself crashes (a record that claims more than the stream holds):
    // the import fails with a reason and the program goes on.
    void oldWorkbookThatCrashesFreeXLFailsAlone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("crash.xls"));
        // The 46 bytes from the comment above, given in hex; the spaces inside the string are
        // skipped by fromHex.
        QVERIFY(writeBytes(path, QByteArray::fromHex("0900040002001000420002 00e40404000b0000000000000000036162630000"
                                                     "0900000001616263000700 0a000000")));
        QString how;
        // FreeXL runs in a separate reader whose end is reported: the message names the file and
        // the memory and time limits that reader ran under.
        QVERIFY2(refusedWithinBounds(path, true, qint64(256) << 20, [&](const QString &error) {
            return error.startsWith(QStringLiteral("无法读取Excel文件%1：").arg(path))
                   && error.contains(QStringLiteral("内存 1024 MB，时间 60 秒"));
        }, &how), qPrintable(how));
    }

    // The sheet's size comes from the file: one number at column 301 makes a sheet wider than
    // any .xls holds, refused before its cells are read one by one.
    void oldWorkbookWiderThanItsFormatIsRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("wide.xls"));
        // A single number record, no rows or columns declared.
        QVERIFY(writeBytes(path, biff2({{0x0002, QByteArray("\0\0\x2c\x01\0\0\0\x07\0", 9)}})));
        QString error;
        // Refused outright: no row is reported before "failed".
        QCOMPARE(readRows(path, &error, true), QStringList{QStringLiteral("failed")});
        // The size the reader reports comes from the cells found: 1 row and 301 columns, against
        // at most 65536 rows and 256 columns.
        QCOMPARE(error, QStringLiteral("文件已损坏：工作表有 1 行 301 列，超出 .xls 工作表的 65536 行 256 列"));
    }

    // A reader that stops the import midway (by throwing) leaves no child process behind.
    void stoppingAnOldWorkbookEndsItsReader()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.xls"));
        QByteArray records;
        QList<QPair<quint16, QByteArray>> cells;
        // 3000 records of the number 7; replace puts r, low byte first, into the record's first
        // two bytes, which hold its row, so each record lands on its own row.
        for (int r = 0; r < 3000; ++r)
            cells.append({0x0002, QByteArray("\0\0\0\0\0\0\0\x07\0", 9).replace(0, 2, QByteArray(1, char(r & 0xFF)) + char(r >> 8))});
        QVERIFY(writeBytes(path, biff2(cells)));
        bool thrown = false;
        try {
            // Throwing from the callback at row 10 must leave readXls through the exception, with
            // the reader behind it ended and reaped.
            SheetReader::readXls(path, QStringLiteral("sheet1"), [](int row, const QVector<SheetReader::Cell> &) {
                if (row == 10)
                    throw std::runtime_error("stop");
            });
        } catch (const std::runtime_error &) {
            thrown = true;
        }
        QVERIFY(thrown);
        errno = 0;
        // With no child left at all, waitpid fails with ECHILD; a child still running would give
        // 0, and one exited but not reaped its pid.
        QCOMPARE(::waitpid(-1, nullptr, WNOHANG), pid_t(-1));
        QCOMPARE(errno, ECHILD);
    }
};

QTEST_GUILESS_MAIN(TestSheetReader)
#include "tst_sheetreader.moc"
