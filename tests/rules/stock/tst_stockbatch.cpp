/*
 * Tests StockBatch::choose, which takes in-memory records of batch SCPH, expiry YXQZ and quantity
 * KCSL and returns the index of the row to take from, or a negative index when there are no rows.
 * It also takes an optional batch that the caller already found. The data rows set the rule. A
 * found batch wins when present, matched regardless of case and even with zero stock. Otherwise
 * choose takes the earliest expiry among rows with positive stock, falling back to the earliest
 * expiry overall. A missing expiry sorts last, and equal expiries go by batch code.
 */
#include "rules/stock/stockbatch.h"

#include <QSqlField>
#include <QTest>

namespace {

// "batch/expiry/quantity" rows separated by blanks; an empty expiry is none.
QVector<QSqlRecord> stockRows(const QString &spec)
{
    QVector<QSqlRecord> rows;
    // Each blank-separated item needs two slashes, since parts.at(2) is read even when the expiry
    // is empty.
    for (const QString &item : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char('/'));
        QSqlRecord r;
        r.append(QSqlField(QStringLiteral("SCPH"), QMetaType(QMetaType::QString)));
        r.append(QSqlField(QStringLiteral("YXQZ"), QMetaType(QMetaType::QString)));
        r.append(QSqlField(QStringLiteral("KCSL"), QMetaType(QMetaType::Double)));
        r.setValue(0, parts.at(0));
        // The time suffix makes the expiry look like a stored datetime. An empty expiry becomes a
        // null value.
        r.setValue(1, parts.at(1).isEmpty() ? QVariant() : QVariant(parts.at(1) + QStringLiteral(" 00:00:00")));
        r.setValue(2, parts.at(2).toDouble());
        rows << r;
    }
    return rows;
}

} // namespace

class TestStockBatch : public QObject
{
    Q_OBJECT
private slots:
    void choose_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("found"); // "-": nothing found or picked
        QTest::addColumn<QString>("batch"); // empty: no row
        QTest::newRow("no rows") << "" << "-" << "";
        QTest::newRow("found row wins") << "A/2025-01-01/5 B/2026-01-01/0" << "B" << "B";
        QTest::newRow("found row without regard to case") << "A/2025-01-01/5 b1/2026-01-01/3" << "B1" << "b1";
        // The found batch C is absent, so the normal rule applies and picks B, the earliest expiry
        // with stock.
        QTest::newRow("found row gone") << "A/2025-01-01/5 B/2024-01-01/3" << "C" << "B";
        QTest::newRow("empty batch first in table, stock elsewhere")
            << "/2024-01-01/0 B/2026-01-01/4" << "-" << "B";
        QTest::newRow("earliest expiry with stock") << "A/2026-05-01/2 B/2025-05-01/1 C/2024-01-01/0" << "-" << "B";
        QTest::newRow("negative is not stock") << "A/2024-01-01/-2 B/2026-01-01/1" << "-" << "B";
        QTest::newRow("none in stock: earliest expiry") << "A/2026-01-01/0 B/2025-01-01/-1" << "-" << "B";
        QTest::newRow("no expiry counts as latest") << "A//3 B/2030-01-01/3" << "-" << "B";
        QTest::newRow("same expiry: batch code") << "b2/2025-01-01/1 B1/2025-01-01/1" << "-" << "B1";
        // 0.0000001 is not counted as stock, so A is passed over despite its earlier expiry.
        QTest::newRow("tiny residue is not stock") << "A/2024-01-01/0.0000001 B/2026-01-01/1" << "-" << "B";
    }
    void choose()
    {
        QFETCH(QString, rows);
        QFETCH(QString, found);
        QFETCH(QString, batch);
        const QVector<QSqlRecord> stock = stockRows(rows);
        // "-" is turned into std::nullopt, meaning no batch was found beforehand.
        const int i = StockBatch::choose(stock, found == QLatin1String("-") ? std::nullopt : std::optional(found));
        QCOMPARE(i < 0 ? QString() : stock.at(i).value(QStringLiteral("SCPH")).toString(), batch);
    }
};

QTEST_GUILESS_MAIN(TestStockBatch)
#include "tst_stockbatch.moc"
