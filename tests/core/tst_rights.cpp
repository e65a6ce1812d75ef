/*
 * Tests the menu and other-rights checks. MainMenu maps each item id to a caption and a token.
 * MenuRights::load reads the logged-in employee's QX1 to QX4 columns and answers allows(menu,
 * index). Rights::granted reads the QXQT text from one of three copies, and RightsStore loads and
 * saves an employee's rights by code. Each database test builds a TestHome, inserts BM_YG rows
 * with addEmployee and calls loginAs before any MenuRights::load.
 */
#include "core/mainmenu.h"
#include "core/rights.h"
#include "tests/support/testenv.h"

#include <QSet>
#include <QTest>

class TestRights : public QObject
{
    Q_OBJECT
private:
    // Inserts one BM_YG row with every value bound as a parameter, the code doubling as DLMC and
    // MM left empty. QStringList::value returns a default QString past the end, so a short or
    // empty menus list still fills all four QX columns.
    static void addEmployee(TDM_CS &dm, const QString &code, const QString &name, const QStringList &menus,
                            const QString &other)
    {
        dm.db().execute(QStringLiteral("insert into BM_YG (BM, MC, DLMC, MM, QX1, QX2, QX3, QX4, QXQT) "
                                       "values (?, ?, ?, '', ?, ?, ?, ?, ?)"),
                        {code, name, code, menus.value(0), menus.value(1), menus.value(2), menus.value(3), other});
    }

private slots:
    // Each row gives an item id, its expected caption and its token. A token is a number followed
    // by a comma, or empty for an item the rights don't govern. The rows cover a hidden item and
    // an item placed after separators, and both still get a token.
    void tokens_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("token");
        QTest::newRow("compact") << "CD_YSXF" << "压缩修复" << "116,";
        QTest::newRow("sales") << "CD_XSD" << "销售出库单" << "313,";
        QTest::newRow("lost customers") << "CD_KHLS" << "客户流失提醒" << "439,";
        QTest::newRow("first item") << "CD_CSH" << "初始化" << "110,";
        QTest::newRow("hidden item counts") << "CD_QXSZ" << "权限设置" << "118,";
        QTest::newRow("after separators") << "CD_DXJF" << "兑现积分" << "224,";
        QTest::newRow("help is not governed") << "CD_TC" << "退出" << "";
    }
    void tokens()
    {
        QFETCH(QString, id);
        QFETCH(QString, caption);
        QFETCH(QString, token);
        // find returns null for an unknown id, and QVERIFY returns before the pointer is
        // dereferenced.
        const MainMenu::Item *item = MainMenu::find(id);
        QVERIFY(item);
        QCOMPARE(item->caption, caption);
        QCOMPARE(MainMenu::token(*item), token);
    }

    // Each menu's positions run from 0 without a gap, so a token always names the item at its place.
    void tablePositionsAreConsecutive()
    {
        // Collects non-separator ids across all menus, so an id repeated within one menu or across
        // two menus fails, naming the id.
        QSet<QString> ids;
        for (int menu = 1; menu <= MainMenu::MenuCount; ++menu) {
            const auto items = MainMenu::itemsOf(menu);
            QVERIFY(!items.isEmpty());
            for (int i = 0; i < items.size(); ++i) {
                QCOMPARE(items.at(i).index, i);
                if (!items.at(i).isSeparator()) {
                    QVERIFY2(!ids.contains(items.at(i).id), qPrintable(items.at(i).id));
                    ids.insert(items.at(i).id);
                }
            }
        }
        // The sizes count separators as well, so adding or removing any entry, even a separator,
        // changes one of these numbers.
        QCOMPARE(MainMenu::itemsOf(1).size(), 14);
        QCOMPARE(MainMenu::itemsOf(2).size(), 15);
        QCOMPARE(MainMenu::itemsOf(3).size(), 17);
        QCOMPARE(MainMenu::itemsOf(4).size(), 30);
        QCOMPARE(MainMenu::itemsOf(5).size(), 3);
    }

    // column is the QX1 text. Empty text allows every index and "null" allows none. A list allows
    // only the tokens it contains, matched whole, so a token buried inside a longer number such as
    // "1116," does not match. Rows using code 853 take the administrator branch and are allowed
    // whatever the column holds.
    void menuColumnRules_data()
    {
        QTest::addColumn<QString>("userCode");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("empty grants all") << "001" << "" << 6 << true;
        QTest::newRow("null grants none") << "001" << "null" << 6 << false;
        QTest::newRow("listed token") << "001" << "110,116," << 6 << true;
        QTest::newRow("unlisted token") << "001" << "110,116," << 5 << false;
        QTest::newRow("no prefix match") << "001" << "1116," << 1 << false;
        QTest::newRow("administrator despite null") << "853" << "null" << 6 << true;
        QTest::newRow("administrator despite list") << "853" << "110," << 5 << true;
    }
    void menuColumnRules()
    {
        QFETCH(QString, userCode);
        QFETCH(QString, column);
        QFETCH(int, index);
        QFETCH(bool, allowed);
        TestHome home;
        TDM_CS &dm = home.dm();
        // A fresh TestHome already holds the administrator's row, so that row is updated instead
        // of inserted. Inserting the same code again would hit the unique code index.
        if (userCode == Rights::AdministratorCode)
            dm.db().execute(QStringLiteral("update BM_YG set QX1=? where BM=?"), {column, userCode});
        else
            addEmployee(dm, userCode, QStringLiteral("收银员"), {column, QString(), QString(), QString()}, QString());
        home.loginAs(userCode);
        QCOMPARE(MenuRights::load(dm).allows(1, index), allowed);
        // Each load reads the row anew, and menu 2 is checked against a column the test left
        // empty.
        QVERIFY(MenuRights::load(dm).allows(2, 3)); // QX2 empty
    }

    // Once the logged-in employee's row is deleted, load finds no row and allows no menu at all.
    // This differs from an empty column, which allows everything. Copy::Now reads the table and so
    // denies CostView, while Copy::AtLogin still holds the "QX-10," text read at login.
    void vanishedUserGetsNoMenu()
    {
        TestHome home;
        TDM_CS &dm = home.dm();
        addEmployee(dm, QStringLiteral("001"), QStringLiteral("甲"), {}, QStringLiteral("QX-10,"));
        home.loginAs(QStringLiteral("001"));
        dm.db().execute(QStringLiteral("delete from BM_YG where BM=?"), {QStringLiteral("001")});
        const MenuRights rights = MenuRights::load(dm);
        QVERIFY(!rights.hasRow());
        for (int menu = 1; menu <= 4; ++menu)
            QVERIFY(!rights.allows(menu, 0));
        QVERIFY(!Rights::granted(dm, Rights::CostView, Rights::Copy::Now));
        QVERIFY(Rights::granted(dm, Rights::CostView, Rights::Copy::AtLogin));
    }

    // otherRightsText sorts the numbers ascending and writes each one followed by a comma after
    // "QX-", so an empty set gives just "QX-". textGrants matches whole numbers, so 11 is not
    // found in "10,12,16,". The last check shows it also reads a text written without commas.
    void otherRightsText()
    {
        QCOMPARE(Rights::otherRightsText({16, 10, 12}), QStringLiteral("QX-10,12,16,"));
        QCOMPARE(Rights::otherRightsText({}), QStringLiteral("QX-"));
        QVERIFY(Rights::textGrants(QStringLiteral("QX-10,12,16,"), 12));
        QVERIFY(!Rights::textGrants(QStringLiteral("QX-10,12,16,"), 11));
        QVERIFY(Rights::textGrants(QStringLiteral("QX-1011121314151617"), 17));
    }

    // Each copy of the rights text is read where its callers expect it.
    void grantedByCopy()
    {
        TestHome home;
        TDM_CS &dm = home.dm();
        addEmployee(dm, QStringLiteral("001"), QStringLiteral("甲"), {}, QStringLiteral("QX-12,"));
        home.loginAs(QStringLiteral("001"));
        MenuRights::load(dm);
        // The row now says "QX-14,", but the login copy and the copy kept from the load above
        // still say "QX-12,".
        dm.db().execute(QStringLiteral("update BM_YG set QXQT=? where BM=?"), {QStringLiteral("QX-14,"), QStringLiteral("001")});
        QVERIFY(Rights::granted(dm, Rights::CancelApproval, Rights::Copy::AtLogin));
        QVERIFY(Rights::granted(dm, Rights::CancelApproval, Rights::Copy::MenuRightsRow));
        QVERIFY(!Rights::granted(dm, Rights::CancelApproval, Rights::Copy::Now));
        QVERIFY(Rights::granted(dm, Rights::ChangePrice, Rights::Copy::Now));
        // A second load refreshes the kept row, so the MenuRightsRow copy now follows the table.
        MenuRights::load(dm);
        QVERIFY(!Rights::granted(dm, Rights::CancelApproval, Rights::Copy::MenuRightsRow));
    }

    // The menu rights row kept from the last load belongs to its database: the same user code in
    // another shop's database (another server database too) is read anew.
    void menuRightsRowIsTheDatabasesOwn()
    {
        {
            // The first home goes out of scope before the second is built. Its kept row must not
            // answer for the second database, where code 001 holds "QX-14,".
            TestHome first;
            addEmployee(first.dm(), QStringLiteral("001"), QStringLiteral("甲"), {}, QStringLiteral("QX-12,"));
            first.loginAs(QStringLiteral("001"));
            MenuRights::load(first.dm());
        }
        TestHome second;
        TDM_CS &dm = second.dm();
        addEmployee(dm, QStringLiteral("001"), QStringLiteral("甲"), {}, QStringLiteral("QX-14,"));
        second.loginAs(QStringLiteral("001"));
        QVERIFY(!Rights::granted(dm, Rights::CancelApproval, Rights::Copy::MenuRightsRow));
        QVERIFY(Rights::granted(dm, Rights::ChangePrice, Rights::Copy::MenuRightsRow));
    }

    // Rows are written by code: a namesake keeps its rights and a quote in a name is harmless.
    void storeSavesByCode()
    {
        // Both employees share a name containing a quote, so a save keyed by name or built from
        // unescaped text would touch the wrong row or fail.
        TestHome home;
        TDM_CS &dm = home.dm();
        const QString name = QStringLiteral("王'五");
        addEmployee(dm, QStringLiteral("001"), name, {QStringLiteral("110,"), QString(), QString(), QString()},
                    QStringLiteral("QX-10,"));
        addEmployee(dm, QStringLiteral("002"), name, {}, QStringLiteral("QX-"));
        RightsStore store(dm.db());
        // Only the code taken from this load identifies the row that save writes; menus and other
        // are replaced whole.
        EmployeeRights r = *store.load(QStringLiteral("002"));
        r.menus = {QStringLiteral("null"), QStringLiteral("213,"), QString(), QStringLiteral("439,")};
        r.other = QStringLiteral("QX-15,17,");
        QVERIFY(store.save(r));

        const auto second = store.load(QStringLiteral("002"));
        QCOMPARE(second->menus[0], QStringLiteral("null"));
        QCOMPARE(second->menus[1], QStringLiteral("213,"));
        QCOMPARE(second->menus[3], QStringLiteral("439,"));
        QCOMPARE(second->other, QStringLiteral("QX-15,17,"));
        const auto first = store.load(QStringLiteral("001"));
        QCOMPARE(first->menus[0], QStringLiteral("110,"));
        QCOMPARE(first->other, QStringLiteral("QX-10,"));

        // A fresh home already holds one employee, so the two added rows sit at positions 1 and 2.
        const auto list = store.employees();
        QCOMPARE(list.size(), 3);
        QCOMPARE(list.at(1).code, QStringLiteral("001"));
        QCOMPARE(list.at(2).code, QStringLiteral("002"));

        // Saving to a code with no row reports failure.
        r.code = QStringLiteral("404");
        QVERIFY(!store.save(r));
    }
};

QTEST_GUILESS_MAIN(TestRights)
#include "tst_rights.moc"
