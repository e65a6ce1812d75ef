#include "core/documentkinds.h"
#include "core/schema.h"
#include "tests/support/testenv.h"

#include <QTest>

namespace {

bool hasColumn(const Schema::Table &table, const QString &name)
{
    for (const Schema::Column &c : table.columns) {
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

// Every document form's entry agrees with the tables and print codes the database ships.
class TestDocumentKinds : public QObject
{
    Q_OBJECT
private slots:
    void kindsMatchTheShippedDatabase_data()
    {
        QTest::addColumn<QString>("type");
        for (const DocumentKind &k : DocumentKinds::all())
            QTest::newRow(qPrintable(k.typeCode)) << k.typeCode;
    }
    void kindsMatchTheShippedDatabase()
    {
        QFETCH(QString, type);
        const DocumentKind *kind = DocumentKinds::find(type.toLower());
        QVERIFY(kind);
        const Schema::Table *header = Schema::table(kind->headerTable);
        QVERIFY(header);
        QVERIFY(hasColumn(*header, QStringLiteral("ID")));
        // Only documents with an approval keep its flag.
        QCOMPARE(hasColumn(*header, QStringLiteral("SH")), kind->hasApproval);
        // A partner is a code and a name in the header.
        QCOMPARE(kind->partnerNameField.isEmpty(), kind->partnerCodeField.isEmpty());
        for (const QString &field : {kind->partnerCodeField, kind->partnerNameField})
            QVERIFY2(field.isEmpty() || hasColumn(*header, field), qPrintable(field));
        // Documents with lines say which line field marks them stored.
        QCOMPARE(kind->storedLineField.isEmpty(), kind->lineTable.isEmpty());
        if (!kind->lineTable.isEmpty()) {
            const Schema::Table *lines = Schema::table(kind->lineTable);
            QVERIFY(lines);
            QVERIFY(hasColumn(*lines, QStringLiteral("ID")));
            QVERIFY(hasColumn(*lines, kind->storedLineField));
        }
        TestHome home;
        QVERIFY(home.dm().db().exists(QStringLiteral("select 1 from GG_DJ where DM=?"), {kind->printCode}));
    }
};

QTEST_MAIN(TestDocumentKinds)
#include "tst_documentkinds.moc"
