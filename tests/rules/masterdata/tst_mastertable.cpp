/*
 * Exercises MasterTable editors from MasterTables against real tables, including writes made
 * through a second connection. The helpers insert and read BM_GHS rows by code, and rowOf finds an
 * editor row by its BM. The supplier editor keeps typed changes until save(row), or save(-1) for
 * all rows. A failed save throws DbError, stores nothing and keeps every edit. The employee editor
 * writes each row as it is posted and each delete at once. The filter tests wrap an editor in a
 * DataGridModel and read BM back through it.
 */
#include "core/database.h"
#include "core/gridmodel.h"
#include "core/schema.h"
#include "rules/masterdata/mastertables.h"
#include "tests/support/testenv.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QTest>

namespace {

// DH is stored as empty text. LJJE and ZHQK default to 0 and are bound in placeholder order after
// the code and name.
void addSupplier(const Database &db, const QString &code, const QString &name, double total = 0, double debt = 0)
{
    db.execute(QStringLiteral("insert into BM_GHS (BM, MC, DH, LJJE, ZHQK) values (?, ?, '', ?, ?)"),
               {code, name, total, debt});
}

// When no row has the code the record is empty, and the tests check that with isEmpty() to show a
// row is gone.
QSqlRecord supplier(const Database &db, const QString &code)
{
    return db.rows(QStringLiteral("select * from BM_GHS where BM=?"), {code}).value(0);
}

// This is a linear scan with an exact, case-sensitive match on BM, returning -1 when no row holds
// the code.
int rowOf(const MasterTable &t, const QString &code)
{
    for (int r = 0; r < t.rowCount(); ++r)
        if (t.value(r, QStringLiteral("BM")).toString() == code)
            return r;
    return -1;
}

} // namespace

class TestMasterTable : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    Database &db() { return m_home->dm().db(); }

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        addSupplier(db(), QStringLiteral("G01"), QStringLiteral("甲供货商"), 100, 40);
        addSupplier(db(), QStringLiteral("G02"), QStringLiteral("乙供货商"), 200, 0);
    }
    void cleanup() { m_home.reset(); }

    // A purchase approved at another desk while the editor is open: its figures survive the
    // editor's save, which writes only what was typed, found by the code as it was read.
    void cachedSaveKeepsFiguresPostedMeanwhile()
    {
        std::unique_ptr<MasterTable> t(MasterTables::suppliers(db()));
        // The tester checks that the editor's model signals stay consistent through the reload,
        // edits and save.
        QAbstractItemModelTester tester(t.get());
        t->reload();
        const int row = rowOf(*t, QStringLiteral("G01"));
        QVERIFY(t->setValue(row, QStringLiteral("DH"), QStringLiteral("555-1234")));
        // The key changes too, so the save has to find the stored row by G01, the code as it was
        // read, and not by G09.
        QVERIFY(t->setValue(row, QStringLiteral("BM"), QStringLiteral("G09")));

        // A second connection acts as the other desk. It adds 30 to both LJJE and ZHQK of G01
        // while the editor still holds 100 and 40.
        Database desk(QStringLiteral("other-desk"));
        QVERIFY(m_home->openDatabase(desk));
        desk.execute(QStringLiteral("update BM_GHS set LJJE=LJJE+?, ZHQK=ZHQK+? where BM=?"), {30, 30, QStringLiteral("G01")});

        QVERIFY(t->isChanged());
        t->save(row);
        QVERIFY(!t->isChanged());
        QVERIFY(supplier(db(), QStringLiteral("G01")).isEmpty());
        const QSqlRecord saved = supplier(db(), QStringLiteral("G09"));
        QCOMPARE(saved.value(QStringLiteral("DH")).toString(), QStringLiteral("555-1234"));
        // 130 = 100 + 30 and 70 = 40 + 30: the save wrote only DH and BM, so the other desk's
        // amounts survive.
        QCOMPARE(saved.value(QStringLiteral("LJJE")).toDouble(), 130.0);
        QCOMPARE(saved.value(QStringLiteral("ZHQK")).toDouble(), 70.0);
        // The list is read again and shows what is stored.
        QCOMPARE(t->value(rowOf(*t, QStringLiteral("G09")), QStringLiteral("ZHQK")).toDouble(), 70.0);
    }

    // A repeated code: nothing of the save is stored, and every change stays to be mended.
    void duplicateCodeRollsBackAndKeepsChanges()
    {
        std::unique_ptr<MasterTable> t(MasterTables::suppliers(db()));
        t->reload();
        // Four kinds of change go into one save: a delete, an edit, and two inserts whose codes
        // differ only in case.
        t->removeRow(rowOf(*t, QStringLiteral("G02")));
        const int edited = rowOf(*t, QStringLiteral("G01"));
        t->setValue(edited, QStringLiteral("MC"), QStringLiteral("甲供货商（新）"));
        const int a = t->appendRow();
        t->setValue(a, QStringLiteral("BM"), QStringLiteral("G03"));
        const int b = t->appendRow();
        t->setValue(b, QStringLiteral("BM"), QStringLiteral("g03"));

        // G03 and g03 clash, so the whole save throws.
        QVERIFY_THROWS_EXCEPTION(DbError, t->save(-1));
        // Still 2 rows with the old name: none of the save's delete, edit or inserts is stored.
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from BM_GHS")).toInt(), 2);
        QCOMPARE(supplier(db(), QStringLiteral("G01")).value(QStringLiteral("MC")).toString(), QStringLiteral("甲供货商"));
        QVERIFY(t->isChanged());
        // The editor still has 3 rows, G01 and the two new ones, and G02's removal is still
        // waiting to be saved.
        QCOMPARE(t->rowCount(), 3);
        QCOMPARE(t->value(edited, QStringLiteral("MC")).toString(), QStringLiteral("甲供货商（新）"));

        // Mended, the same changes save.
        t->setValue(b, QStringLiteral("BM"), QStringLiteral("G04"));
        t->save(-1);
        // 3 = G01, G03 and G04. The delete held over from the failed save is now written as well.
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from BM_GHS")).toInt(), 3);
        QVERIFY(supplier(db(), QStringLiteral("G02")).isEmpty());
        QCOMPARE(supplier(db(), QStringLiteral("G01")).value(QStringLiteral("MC")).toString(), QStringLiteral("甲供货商（新）"));
        // Nothing was typed into the new row's LJJE, and it is stored as null.
        QVERIFY(supplier(db(), QStringLiteral("G04")).value(QStringLiteral("LJJE")).isNull());
    }

    // Direct mode: a posted row and a delete are written at once; a refused post keeps the row.
    void directModeWritesRowsAsTheyArePosted()
    {
        // 001 is added next to what TestHome already stores. The editor lists only this row,
        // although a row 853 also exists.
        db().execute(QStringLiteral("insert into BM_YG (BM, MC, DLMC) values ('001', '张三', 'zs')"));
        std::unique_ptr<MasterTable> t(MasterTables::employees(db()));
        t->reload();
        QCOMPARE(t->rowCount(), 1); // the administrator is not listed
        const int row = t->appendRow();
        t->setValue(row, QStringLiteral("BM"), QStringLiteral("001"));
        t->setValue(row, QStringLiteral("MC"), QStringLiteral("李四"));
        // Code 001 is already stored, so posting throws and the row stays pending until it is
        // corrected.
        QVERIFY_THROWS_EXCEPTION(DbError, t->postRow(row));
        QVERIFY(t->isPending(row));
        t->setValue(row, QStringLiteral("BM"), QStringLiteral("002"));
        t->postRow(row);
        QVERIFY(!t->isPending(row));
        QCOMPARE(db().scalar(QStringLiteral("select MC from BM_YG where BM='002'")).toString(), QStringLiteral("李四"));

        // 853 is not listed by the editor, yet it still clashes when saved.
        t->setValue(row, QStringLiteral("BM"), QStringLiteral("853"));
        QVERIFY_THROWS_EXCEPTION(DbError, t->save(row));
        t->setValue(row, QStringLiteral("BM"), QStringLiteral("003"));
        t->save(row);
        QVERIFY(!t->isChanged());
        // Exactly one of 002 and 003 exists: saving the new code changed the posted row rather
        // than adding a second one.
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from BM_YG where BM in ('002', '003')")).toInt(), 1);

        // In direct mode the delete reaches the database with no save.
        t->removeRow(rowOf(*t, QStringLiteral("001")));
        QCOMPARE(db().scalar(QStringLiteral("select count(*) from BM_YG where BM='001'")).toInt(), 0);
        // The unlisted 853 row is untouched, and a reload still leaves it out.
        QVERIFY(db().exists(QStringLiteral("select 1 from BM_YG where BM='853'")));
        t->reload();
        QCOMPARE(rowOf(*t, QStringLiteral("853")), -1);
    }

    // The fields are the table's columns as the schema spells them, on the server as well
    // (names in lower case, its own key column added): an insert never writes that key.
    void fieldsAreTheTableColumns()
    {
        std::unique_ptr<MasterTable> t(MasterTables::suppliers(db()));
        t->reload();
        QStringList columns;
        for (const Schema::Column &c : Schema::table(QStringLiteral("BM_GHS"))->columns)
            columns << c.name;
        // fields() follows the schema's column order exactly, and the first header is the first
        // column name.
        QCOMPARE(t->fields(), columns);
        QCOMPARE(t->headerData(0, Qt::Horizontal).toString(), columns.first());
        const int row = t->appendRow();
        for (const QString &field : columns)
            t->setValue(row, field, field == QLatin1String("BM") ? QVariant(QStringLiteral("G03")) : t->value(0, field));
        t->save(row);
        QCOMPARE(supplier(db(), QStringLiteral("G03")).value(QStringLiteral("MC")).toString(), QStringLiteral("甲供货商"));
    }

    // What sets the changed flag, per editor.
    void changedFlag_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("member levels") << "levels" << true;
        QTest::newRow("items") << "items" << true;
        QTest::newRow("categories") << "categories" << false;
    }
    void changedFlag()
    {
        QFETCH(QString, editor);
        QFETCH(bool, flagged);
        // The data row's name chooses one of the three editors.
        std::unique_ptr<MasterTable> t(editor == QLatin1String("levels") ? MasterTables::memberLevels(db())
                                       : editor == QLatin1String("items") ? MasterTables::items(db())
                                                                           : MasterTables::categories(db()));
        t->reload();
        // The spy is attached after the reload, so it counts only signals from appendRow and
        // postRow.
        QSignalSpy spy(t.get(), &MasterTable::changedFlagChanged);
        const int row = t->appendRow(); // inserting alone counts
        // For levels and items, appending a row is enough to set isChanged; for categories it is
        // not.
        QCOMPARE(t->isChanged(), flagged);
        QVERIFY(t->isUntouched(row));
        // Each table starts empty in this test, so dropping the untouched row leaves 0 rows.
        t->postRow(row); // left without a word typed: the row goes
        QCOMPARE(t->rowCount(), 0);
        // One signal for the flagged editors and none for categories. Removing the untouched row
        // emits no second signal.
        QCOMPARE(spy.count(), flagged ? 1 : 0);
    }

    void newItemStartsAsExpense()
    {
        std::unique_ptr<MasterTable> t(MasterTables::items(db()));
        t->reload();
        const int row = t->appendRow();
        // A new item starts with SZ 1 before anything is typed, and save(-1) stores that value as
        // it is.
        QCOMPARE(t->value(row, QStringLiteral("SZ")).toInt(), 1);
        t->setValue(row, QStringLiteral("BM"), QStringLiteral("01"));
        t->save(-1);
        QCOMPARE(db().scalar(QStringLiteral("select SZ from BM_XM where BM='01'")).toInt(), 1);
    }

    // A level whose code changes goes back to no discount; other edits leave it.
    void levelCodeResetsDiscount_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<double>("discount");
        // Only a real change of BM resets ZK to 1.0. Setting the same code '01', or changing MC,
        // keeps 0.9.
        QTest::newRow("code") << "BM" << QVariant(QStringLiteral("09")) << 1.0;
        QTest::newRow("same code") << "BM" << QVariant(QStringLiteral("01")) << 0.9;
        QTest::newRow("name") << "MC" << QVariant(QStringLiteral("钻石卡")) << 0.9;
    }
    void levelCodeResetsDiscount()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(double, discount);
        // ZK is stored at 0.9 so that a reset to 1.0 can be told apart.
        db().execute(QStringLiteral("insert into BM_KHJB (BM, MC, ZK, QJF, ZJF) values ('01', '金卡', 0.9, 500, 0)"));
        std::unique_ptr<MasterTable> t(MasterTables::memberLevels(db()));
        t->reload();
        t->setValue(0, field, value);
        QCOMPARE(t->value(0, QStringLiteral("ZK")).toDouble(), discount);
    }

    // The filter matches the typed text literally in code or name; a row being worked on stays.
    void filterMatchesLiterally_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("codes");
        // The codes contain %, _ and a single quote, which act specially in a LIKE pattern or a
        // quoted SQL string. Each data row checks that they match as plain text.
        QTest::newRow("empty") << "" << QStringList{"A1", "AB", "B%", "C_", "D'"};
        // 'ab' finds AB by its code with case ignored, and C_ by its name xabx. The other rows
        // match in neither field.
        QTest::newRow("in name") << "ab" << QStringList{"AB", "C_"};
        QTest::newRow("percent") << "%" << QStringList{"B%"};
        QTest::newRow("underscore") << "_" << QStringList{"C_"};
        QTest::newRow("quote") << "'" << QStringList{"D'"};
        // No code or name contains a double quote, so nothing is listed.
        QTest::newRow("double quote") << "\"" << QStringList{};
    }
    void filterMatchesLiterally()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, codes);
        db().execute(QStringLiteral("delete from BM_GHS"));
        for (const auto &[code, name] : QList<QPair<QString, QString>>{
                 {"A1", "甲"}, {"AB", "乙"}, {"B%", "丙"}, {"C_", "xabx"}, {"D'", "丁"}})
            addSupplier(db(), code, name);
        std::unique_ptr<MasterTable> t(MasterTables::suppliers(db()));
        t->reload();
        DataGridModel shown;
        shown.setSourceModel(t.get());
        // The filter searches only BM and MC.
        shown.setQuickFilter(text, {QStringLiteral("BM"), QStringLiteral("MC")});
        QStringList seen;
        for (int r = 0; r < shown.rowCount(); ++r)
            seen << shown.index(r, t->fieldIndex(QStringLiteral("BM"))).data(Qt::EditRole).toString();
        QCOMPARE(seen, codes);

        // A new row shows even though its empty code cannot match the text. It still shows after
        // BM becomes ZZ, so a row being worked on is never filtered out.
        const int row = t->appendRow();
        QCOMPARE(shown.rowCount(), codes.size() + 1);
        t->setValue(row, QStringLiteral("BM"), QStringLiteral("ZZ"));
        QCOMPARE(shown.rowCount(), codes.size() + 1);
    }

    // With the searched fields kept in one block at the load, the filter finds the same rows,
    // case ignored, and a row written since the load is found by what it holds now (its name
    // was changed at another desk, its phone here).
    void filterOverSearchedBlock_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("case ignored") << "ab" << QStringList{"AB", "C_"};
        QTest::newRow("literal percent") << "%" << QStringList{"B%"};
        QTest::newRow("name written since") << "戊" << QStringList{"A1"};
        QTest::newRow("name before the write") << "甲" << QStringList{};
        QTest::newRow("no match across fields") << "1甲" << QStringList{};
    }
    void filterOverSearchedBlock()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, codes);
        db().execute(QStringLiteral("delete from BM_GHS"));
        for (const auto &[code, name] : QList<QPair<QString, QString>>{
                 {"A1", "甲"}, {"AB", "乙"}, {"B%", "丙"}, {"C_", "xAbx"}, {"D'", "丁"}})
            addSupplier(db(), code, name);
        std::unique_ptr<MasterTable> t(MasterTables::suppliers(db()));
        // The search fields are set before the reload, which is the point where they are taken
        // into the searched block.
        t->setSearchFields({QStringLiteral("BM"), QStringLiteral("MC")});
        t->reload();
        // A's name changes to 戊 behind the editor. Row 0 is A1: its DH edit is saved, and
        // afterwards the filter finds 戊 and no longer finds 甲.
        db().execute(QStringLiteral("update BM_GHS set MC='戊' where BM='A1'"));
        QVERIFY(t->setValue(0, QStringLiteral("DH"), QStringLiteral("555")));
        t->save(0);
        DataGridModel shown;
        shown.setSourceModel(t.get());
        shown.setQuickFilter(text, {QStringLiteral("BM"), QStringLiteral("MC")});
        QStringList seen;
        for (int r = 0; r < shown.rowCount(); ++r)
            seen << shown.index(r, t->fieldIndex(QStringLiteral("BM"))).data(Qt::EditRole).toString();
        QCOMPARE(seen, codes);
    }

    // A row shows each value as the database gives it, of the same type, an empty text not
    // null; putting the shown value back is no change.
    void rowsShowValuesAsRead_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("stored"); // as SQL
        QTest::newRow("Chinese text") << "MC" << "'丙供货商'";
        QTest::newRow("empty text") << "DH" << "''";
        QTest::newRow("null text") << "LXR" << "null";
        // The 300-character text is half one repeated character and half 'x', to show that a long
        // mixed text comes back whole.
        QTest::newRow("text of 300 characters") << "BZ" << QStringLiteral("'%1'").arg(QString(150, QChar(0x4e59)) + QString(150, QLatin1Char('x')));
        QTest::newRow("fraction") << "LJJE" << "12.34";
        QTest::newRow("whole number") << "LJJE" << "100";
        QTest::newRow("negative") << "ZHQK" << "-0.5";
        QTest::newRow("null number") << "ZHQK" << "null";
    }
    void rowsShowValuesAsRead()
    {
        QFETCH(QString, field);
        QFETCH(QString, stored);
        // The field name and SQL literal are pasted straight into the statement, so 'null' stores
        // a real NULL and '' stores an empty text.
        db().execute(QStringLiteral("update BM_GHS set %1=%2 where BM='G02'").arg(field, stored));
        // The expected value is taken as the database driver returns it, including its type.
        const QVariant expected = supplier(db(), QStringLiteral("G02")).value(field);
        std::unique_ptr<MasterTable> t(MasterTables::suppliers(db()));
        t->reload();
        const int row = rowOf(*t, QStringLiteral("G02"));
        const int column = t->fieldIndex(field);
        // As read, then once the row holds a change.
        for (bool changed : {false, true}) {
            const QVariant shown = t->value(row, field);
            QCOMPARE(shown.metaType(), expected.metaType());
            QCOMPARE(shown.isNull(), expected.isNull());
            // This tells an empty text from a null one, so DH's '' must stay distinct from LXR's
            // null.
            QCOMPARE(shown.toString().isNull(), expected.toString().isNull());
            QCOMPARE(shown, expected);
            QCOMPARE(t->data(t->index(row, column)), expected);
            QVERIFY(t->setValue(row, field, shown));
            // Putting the shown value back leaves the row not pending. On the second pass the row
            // is pending because of the other field's change.
            QCOMPARE(t->isPending(row), changed);
            if (!changed)
                QVERIFY(t->setValue(row, QStringLiteral("MC") == field ? QStringLiteral("DZ") : QStringLiteral("MC"),
                                    QStringLiteral("某某")));
        }
    }

    // "统一修改积分规则": goods take their own stored category's rule; no prefix matching.
    void categoryPointRules_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("rule");
        QTest::newRow("category") << "01" << "10";
        // The goods row's LB '0a' matches the stored category '0A' with case ignored, and takes
        // rule 7.
        QTest::newRow("code in other case") << "0a" << "7";
        // '0101' takes its own rule 2, not the 10 of its parent '01', because codes are never
        // matched by prefix.
        QTest::newRow("sub-category keeps its own") << "0101" << "2";
        // A matched category whose JFGZ is null leaves the goods rule reading back as empty text,
        // which replaces 'old'.
        QTest::newRow("sub-category without a rule") << "0102" << "";
        // With no category, or with a category code that is not stored, the goods row keeps 'old'.
        QTest::newRow("no category") << "" << "old";
        QTest::newRow("category not stored") << "99" << "old";
    }
    void categoryPointRules()
    {
        QFETCH(QString, category);
        QFETCH(QString, rule);
        const QString sql = QStringLiteral("insert into BM_SPLB (BM, MC, JFGZ) values (?, ?, ?)");
        db().execute(sql, {QStringLiteral("01"), QStringLiteral("食品"), QStringLiteral("10")});
        db().execute(sql, {QStringLiteral("0101"), QStringLiteral("饮料"), QStringLiteral("2")});
        db().execute(sql, {QStringLiteral("0102"), QStringLiteral("零食"), QVariant()});
        db().execute(sql, {QStringLiteral("0A"), QStringLiteral("日用"), QStringLiteral("7")});
        db().execute(QStringLiteral("insert into BM_SP (BM, MC, LB, JFGZ) values ('S1', '商品', ?, 'old')"), {category});
        // Runs once, after every category row and the goods row are in place.
        MasterTables::applyCategoryPointRules(db());
        QCOMPARE(db().scalar(QStringLiteral("select JFGZ from BM_SP where BM='S1'")).toString(), rule);
    }
};

QTEST_GUILESS_MAIN(TestMasterTable)
#include "tst_mastertable.moc"
