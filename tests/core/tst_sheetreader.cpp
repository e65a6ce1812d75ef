#include "core/sheetreader.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

namespace {

const QByteArray ns = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                      R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";

QByteArray worksheet(const QByteArray &sheetData)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<worksheet " + ns + ">" + sheetData
           + "</worksheet>";
}

// A workbook of one sheet "sheet1" whose sheet (and shared strings, when given) hold the XML
// as another program writes it.
bool writeBook(const QString &path, const QByteArray &sheet, const QByteArray &shared = {})
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    QList<QPair<const char *, QByteArray>> entries{
        {"xl/workbook.xml", "<?xml version=\"1.0\"?><workbook " + ns
                                + "><sheets><sheet name=\"sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", sheet},
    };
    if (!shared.isNull())
        entries.append({"xl/sharedStrings.xml", "<?xml version=\"1.0\"?><sst " + ns + ">" + shared + "</sst>"});
    bool ok = true;
    for (const auto &[name, data] : entries) {
        ok = ok && zipOpenNewFileInZip(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6) == ZIP_OK
             && zipWriteInFileInZip(zip, data.constData(), unsigned(data.size())) == ZIP_OK
             && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// Each row as "row: column=kind:text ...", kinds n (number), t (text) and e (a formula's error),
// empty cells left out.
QStringList readRows(const QString &path, QString *error)
{
    QStringList rows;
    const bool ok = SheetReader::readXlsx(
        path, QStringLiteral("sheet1"),
        [&](int row, const QVector<SheetReader::Cell> &cells) {
            QString line = QString::number(row) + QLatin1Char(':');
            for (int c = 0; c < cells.size(); ++c) {
                const SheetReader::Cell &cell = cells.at(c);
                if (cell.kind == SheetReader::Cell::Kind::Empty)
                    continue;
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
    if (!ok)
        rows << QStringLiteral("failed");
    return rows;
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
        QTest::newRow("shared strings, rich runs and phonetic runs")
            << QByteArray(R"(<sheetData><row r="1"><c r="A1" t="s"><v>1</v></c><c r="B1" t="s"><v>0</v></c>)"
                          R"(<c r="C1" t="s"><v>7</v></c></row></sheetData>)")
            << QByteArray("<si><t>饮料</t></si><si><r><rPr><b/></rPr><t>红</t></r><r><t>茶</t></r>"
                          "<rPh sb=\"0\" eb=\"1\"><t>hong</t></rPh></si>")
            << QStringList{"0: 0=t:红茶 1=t:饮料 2=t:"};
        QTest::newRow("inline strings, as libxlsxwriter and LibreOffice write them")
            << QByteArray(R"(<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>0001</t></is></c>)"
                          R"(<c r="B1" t="inlineStr"><is><r><t>a</t></r><r><t>b</t></r></is></c>)"
                          R"(<c r="C1" t="inlineStr"/></row></sheetData>)")
            << QByteArray() << QStringList{"0: 0=t:0001 1=t:ab 2=t:"};
        QTest::newRow("whitespace between the elements of a string is no text")
            << QByteArray("<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\">\n  <is>\n    <t>x</t>\n  </is>\n</c>"
                          "<c r=\"B1\" t=\"s\">\n  <v>0</v>\n</c></row></sheetData>")
            << QByteArray("\n  <si>\n    <t>y</t>\n  </si>") << QStringList{"0: 0=t:x 1=t:y"};
        QTest::newRow("booleans, formula strings, errors, dates as styled numbers")
            << QByteArray(R"(<sheetData><row r="2"><c r="A2" t="b"><v>1</v></c>)"
                          R"(<c r="B2" t="str"><f>A1&amp;"x"</f><v>1x</v></c><c r="C2" t="e"><f>1/0</f><v>#DIV/0!</v></c>)"
                          R"(<c r="D2" s="1"><v>45000.5</v></c><c r="E2" t="n"><v>-2.5E-3</v></c>)"
                          R"(<c r="F2" t="str"><f>""</f><v></v></c><c r="G2" s="3"/>)"
                          R"(<c r="H2" t="inlineStr"><is><t>#VALUE!</t></is></c><c r="I2" t="e"><v>#N/A</v></c></row></sheetData>)")
            << QByteArray() << QStringList{"1: 0=n:1 1=t:1x 2=e:#DIV/0! 3=n:45000.5 4=n:-2.5E-3 5=t: 7=t:#VALUE! 8=e:#N/A"};
        QTest::newRow("missing cells and rows by reference, and cells without one")
            << QByteArray(R"(<sheetData><row r="1" spans="1:3"><c r="C1"><v>3</v></c></row>)"
                          R"(<row r="5"><c r="b5"><v>2</v></c><c><v>3</v></c><c r="AA5"><v>27</v></c></row>)"
                          R"(<row><c><v>1</v></c></row><row r="9"/></sheetData>)")
            << QByteArray() << QStringList{"0: 2=n:3", "4: 1=n:2 2=n:3 26=n:27", "5: 0=n:1", "8:"};
        QTest::newRow("references, line ends, CDATA and kept spaces")
            << QByteArray("<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&lt;a&amp;b&gt; &quot;&apos;"
                          "&#20013;&#x6587;&#x1F600;</t></is></c>"
                          "<c r=\"B1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">  two\r\nlines\r  </t></is></c>"
                          "<c r=\"C1\" t=\"inlineStr\"><is><t><![CDATA[<&>]]></t></is></c>"
                          "<!-- a comment --><?pi data?></row></sheetData>")
            << QByteArray() << QStringList{"0: 0=t:<a&b> \"'中文\U0001F600 1=t:  two\nlines\n   2=t:<&>"};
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
        QCOMPARE(error, QString());
    }

    // Texts and rows far longer than what is inflated at a time read whole.
    void longTexts()
    {
        const QByteArray text = QByteArray("长文本&amp;").repeated(20000);
        QByteArray sheet = "<sheetData>";
        for (int r = 1; r <= 3000; ++r)
            sheet += QStringLiteral(R"(<row r="%1"><c r="A%1"><v>%1</v></c><c r="B%1" t="inlineStr"><is><t>)")
                         .arg(r)
                         .toUtf8()
                     + (r % 1000 == 0 ? text : QByteArray("x")) + "</t></is></c></row>";
        sheet += "</sheetData>";
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.xlsx"));
        QVERIFY(writeBook(path, worksheet(sheet)));
        const QString expected = QStringLiteral("长文本&").repeated(20000);
        int rows = 0;
        QString error;
        QVERIFY(SheetReader::readXlsx(
            path, QStringLiteral("sheet1"),
            [&](int row, const QVector<SheetReader::Cell> &cells) {
                QCOMPARE(row, rows);
                ++rows;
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
        const QString expected = QString::fromUtf8(filler).replace(QStringLiteral("&amp;"), QStringLiteral("&"))
                                     .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const QByteArray huge = filler.repeated(SheetReader::MaxCellBytes / expected.toUtf8().size() + 2);
        const QByteArray second = shared ? QByteArray(R"(<c r="B1" t="s"><v>0</v></c>)")
                                         : "<c r=\"B1\" t=\"inlineStr\"><is><t>" + huge + "</t></is></c>";
        const QByteArray sheet = worksheet(R"(<sheetData><row r="1"><c r="A1"><v>7</v></c>)" + second
                                           + R"(<c r="C1" t="inlineStr"><is><t>后</t></is></c></row>)"
                                             R"(<row r="2"><c r="A2" t="inlineStr"><is><t>短</t></is></c></row></sheetData>)");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("huge.xlsx"));
        QVERIFY(writeBook(path, sheet, shared ? "<si><t>" + huge + "</t></si>" : QByteArray()));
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
                             QVERIFY(cells.at(1).utf8.size() <= SheetReader::MaxCellBytes);
                             QVERIFY(cells.at(1).utf8.size() > SheetReader::MaxCellBytes - 8);
                             // Cut where a character begins, and read as the file's text begins.
                             const QString kept = cells.at(1).text();
                             QVERIFY(!kept.contains(QChar::ReplacementCharacter));
                             QVERIFY(kept.startsWith(expected.repeated(100)));
                             QVERIFY(!cells.at(2).cut);
                             QCOMPARE(cells.at(2).text(), QStringLiteral("后"));
                         }
                         rows << cells.at(0).text();
                     },
                     &error),
                 qPrintable(error));
        QCOMPARE(rows, (QStringList{QStringLiteral("7"), QStringLiteral("短")}));
    }

    void brokenSheets_data()
    {
        QTest::addColumn<QByteArray>("sheet");
        QTest::newRow("cut off")
            << worksheet(R"(<sheetData><row r="1"><c r="A1"><v>1</v></c></row><row r="2"><c r="A2"><v>2</v></c>)")
                   .chopped(20);
        QTest::newRow("tags crossed") << worksheet(R"(<sheetData><row r="1"><c r="A1"><v>1</c></v></row></sheetData>)");
        QTest::newRow("unknown reference")
            << worksheet(R"(<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&nbsp;</t></is></c></row></sheetData>)");
        QTest::newRow("column past XFD")
            << worksheet(R"(<sheetData><row r="1"><c r="XFE1"><v>1</v></c></row></sheetData>)");
        QTest::newRow("column of many letters")
            << worksheet(R"(<sheetData><row r="1"><c r="ZZZZZZZZZZZZ1"><v>1</v></c></row></sheetData>)");
        QTest::newRow("tag without end")
            << worksheet("<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\" x=\"" + QByteArray(5 << 20, 'a'));
        QTest::newRow("comment without end") << worksheet("<sheetData><!-- " + QByteArray(5 << 20, 'a'));
    }
    // A damaged sheet is refused with a reason, not read in part as if whole.
    void brokenSheets()
    {
        QFETCH(QByteArray, sheet);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("broken.xlsx"));
        QVERIFY(writeBook(path, sheet));
        QString error;
        QCOMPARE(readRows(path, &error).constLast(), QStringLiteral("failed"));
        QCOMPARE(error, QStringLiteral("文件已损坏"));
    }
};

QTEST_GUILESS_MAIN(TestSheetReader)
#include "tst_sheetreader.moc"
