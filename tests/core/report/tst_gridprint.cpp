/*
 * Prints a DataGrid's snapshot to PDF and reads the text back, checking that a hidden column's
 * header and values are absent and the shown columns keep the grid's formatting.
 */
#include "core/report/tableprint.h"
#include "core/ui/datagrid.h"
#include "tests/support/pdftools.h"

#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

// A grid's shown columns print as the grid displays them; hidden fields stay out.
class TestGridPrint : public QObject
{
    Q_OBJECT
private slots:
    void gridPrintsWhatItShows()
    {
        QStandardItemModel model(2, 3);
        model.setHorizontalHeaderLabels({QStringLiteral("SPBM"), QStringLiteral("JJ"), QStringLiteral("LSJ")});
        // JJ holds 7.3 and 1.1 for the column to be hidden; LSJ holds 12.5 and 3.0, which the
        // "#0.00" format must print as "12.50" and "3.00".
        const QList<QList<QVariant>> rows{{QStringLiteral("0001"), 7.3, 12.5}, {QStringLiteral("0002"), 1.1, 3.0}};
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < 3; ++c)
                model.setData(model.index(r, c), rows[r][c]);
        DataGrid grid;
        grid.setModel(&model, {GridColumn::text(QStringLiteral("SPBM"), QStringLiteral("商品编码")),
                               GridColumn::text(QStringLiteral("JJ"), QStringLiteral("进价")).hidden(),
                               GridColumn::text(QStringLiteral("LSJ"), QStringLiteral("零售价")).format(QStringLiteral("#0.00"))});
        // Field 1 is JJ; it is also switched off through the grid, so the snapshot carries only
        // two columns.
        grid.setFieldVisible(1, false);
        const TablePrintData data = TablePrint::fromSnapshot(grid.tableSnapshot());
        QCOMPARE(data.columns.size(), 2);

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("grid.pdf"));
        TablePrintJob job;
        job.title = QStringLiteral("商品信息");
        job.data = data;
        QVERIFY(TablePrint::toPdf(job, pdf));
        const QString text = PdfTools::text(pdf);
        QVERIFY(text.contains(QStringLiteral("零售价")));
        QVERIFY(text.contains(QStringLiteral("12.50")));
        QVERIFY(text.contains(QStringLiteral("3.00")));
        QVERIFY(!text.contains(QStringLiteral("进价")));
        // Checking a hidden value as well as the header shows the column's cells are left out, not
        // just its title.
        QVERIFY(!text.contains(QStringLiteral("7.3")));
    }
};

QTEST_MAIN(TestGridPrint)
#include "tst_gridprint.moc"
