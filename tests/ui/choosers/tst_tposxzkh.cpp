/*
 * Drives the Tposxzkh customer chooser as the sale and return screens use it. Each test seeds
 * customers into a TestHome database and registers a RecordingTarget with
 * ChooserTargets::customers() under a caller key. It then calls choose(), which runs modally, so a
 * zero-delay QTimer queued just before fires inside that loop. The timer reads the listed rows and
 * sends the keys that pick or close. Assertions then read the target's log, the two caller
 * globals, the filter box and the chooser's list.
 */
#include "core/choosertargets.h"
#include "core/partnerchoosers.h"
#include "core/runvalues.h"
#include "tests/support/choosertesting.h"
#include "tests/support/testenv.h"
#include "ui/choosers/tposxzkh.h"

#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace ChooserFixture;

namespace {
// Reads column 0 of every row the view's model reports through rowCount(), in model order, so a
// test sees exactly what is listed at that moment.
QStringList listed(const QTableView *view)
{
    QStringList out;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        out << view->model()->index(r, 0).data().toString();
    return out;
}

// Sends each character as its own key click with Qt::Key_unknown and the character as event text,
// so characters such as "+" or "'" arrive as typed text rather than as named keys.
void typeText(QWidget *widget, const QString &text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::KeyAction::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
} // namespace

class TestTposxzkh : public QObject
{
    Q_OBJECT
private slots:
    // Both caller globals live beyond a single test and the tests set them, so they are emptied
    // after every test function.
    void cleanup()
    {
        PosCustomerChooserCaller.clear();
        CustomerChooserCaller.clear();
    }

    // The sale screen's lookup found several customers with "13" and opens the chooser with it.
    void saleScreenLookupPicksOneOfSeveral()
    {
        TestHome home;
        const Database &db = home.dm().db();
        // 0013 carries "13" in its code and 0020 in its phone number, passed after two zero
        // arguments; 0030 has it nowhere, and the expected listing is exactly 0013 and 0020.
        addCustomer(db, QStringLiteral("0013"), QStringLiteral("张三"), QStringLiteral("ZS"));
        addCustomer(db, QStringLiteral("0020"), QStringLiteral("李四"), QStringLiteral("LS"), 0, 0,
                    QStringLiteral("13900000000"));
        addCustomer(db, QStringLiteral("0030"), QStringLiteral("王五"), QStringLiteral("WW"));
        Tposxzkh chooser(home.dm());
        QCOMPARE(chooser.windowTitle(), QStringLiteral("客户选择"));
        QCOMPARE(chooser.size(), QSize(708, 465));
        RecordingTarget saleScreen;
        auto registration = ChooserTargets::customers().add(QStringLiteral("TPOSXSD"), &saleScreen);
        // Set beforehand so the test can show that choosing here leaves this global as it was,
        // while PosCustomerChooserCaller takes the key passed to choose().
        CustomerChooserCaller = QStringLiteral("TXSD");

        QStringList shownRows;
        // Runs on the first turn of the chooser's modal loop: rows are read before any key, Down
        // moves from 0013 to 0020, and Return in the filter box takes the current row.
        QTimer::singleShot(0, &chooser, [&] {
            shownRows = listed(chooser.view());
            QTest::keyClick(chooser.view(), Qt::Key_Down);
            QTest::keyClick(chooser.filterBox(), Qt::Key_Return);
        });
        QCOMPARE(chooser.choose(QStringLiteral("TPOSXSD"), QStringLiteral("13")), int(QDialog::Accepted));
        QCOMPARE(shownRows, (QStringList{"0013", "0020"}));
        QCOMPARE(saleScreen.log, (QStringList{"code=0020", "name=李四 reload="}));
        QCOMPARE(PosCustomerChooserCaller, QStringLiteral("TPOSXSD"));
        QCOMPARE(CustomerChooserCaller, QStringLiteral("TXSD"));
        // The filter is emptied after a pick, so the next choose() without search text lists every
        // customer.
        QVERIFY(chooser.filterBox()->text().isEmpty());

        // Opened again by its button: every customer, the walk-in customer too, picked with "+".
        QTimer::singleShot(0, &chooser, [&] {
            shownRows = listed(chooser.view());
            // Ctrl+End moves to the last row, 999, which this test never added, and the typed "+"
            // then takes it.
            QTest::keyClick(chooser.view(), Qt::Key_End, Qt::ControlModifier);
            typeText(chooser.view(), QStringLiteral("+"));
        });
        QCOMPARE(chooser.choose(QStringLiteral("TPOSXSD")), int(QDialog::Accepted));
        QCOMPARE(shownRows, (QStringList{"0013", "0020", "0030", "999"}));
        // The log keeps the first pick's two entries, so mid(2) looks only at this pick.
        QCOMPARE(saleScreen.log.mid(2), (QStringList{"code=999", "name=零售客户 reload="}));
    }

    // Many members: the chooser shows its first screen before it has read them all. A code of
    // a later page passed by the lookup and picked at once with Enter is still found and taken.
    void laterMemberPickedBeforeTheListIsRead()
    {
        TestHome home;
        const Database &db = home.dm().db();
        QVector<QVariantList> members;
        // Codes run from 800000 to 802999: for i = 2999, arg with width 5 and fill '0' gives
        // "02999", prefixed with "8".
        for (int i = 0; i < 3000; ++i)
            members.append({QStringLiteral("8%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("会员%1").arg(i)});
        db.insertRows(QStringLiteral("BM_KH"), {QStringLiteral("BM"), QStringLiteral("MC")}, members);
        Tposxzkh chooser(home.dm());
        RecordingTarget saleScreen;
        auto registration = ChooserTargets::customers().add(QStringLiteral("TPOSXSD"), &saleScreen);
        int shownAtOnce = -1;
        QTimer::singleShot(0, &chooser, [&] {
            // Read before any key; the expected 0 means nothing is listed yet, yet the Return sent
            // right after must still find 802999 from the passed search text.
            shownAtOnce = chooser.view()->model()->rowCount();
            QTest::keyClick(chooser.filterBox(), Qt::Key_Return);
        });
        QCOMPARE(chooser.choose(QStringLiteral("TPOSXSD"), QStringLiteral("802999")), int(QDialog::Accepted));
        QCOMPARE(shownAtOnce, 0);
        QCOMPARE(saleScreen.log, (QStringList{"code=802999", "name=会员2999 reload="}));
    }

    // A chooser closed before its list is read whole reads no more: the next showing reads
    // the list anew.
    void closedChooserStopsReading()
    {
        TestHome home;
        QVector<QVariantList> members;
        for (int i = 0; i < 3000; ++i)
            members.append({QStringLiteral("8%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("会员%1").arg(i)});
        home.dm().db().insertRows(QStringLiteral("BM_KH"), {QStringLiteral("BM"), QStringLiteral("MC")}, members);
        Tposxzkh chooser(home.dm());
        // Closes on the first turn of the modal loop, before the 3000 rows can all be read.
        QTimer::singleShot(0, &chooser, [&] { chooser.reject(); });
        QCOMPARE(chooser.choose(QStringLiteral("TPOSXSD")), int(QDialog::Rejected));
        // The count read at closing is kept; waiting 300 ms gives any reading still under way time
        // to add rows, and the unchanged count with isComplete() false shows none did.
        const int read = chooser.list().totalCount();
        QTest::qWait(300);
        QVERIFY(!chooser.list().isComplete());
        QCOMPARE(chooser.list().totalCount(), read);
    }

    // Quotes and the wildcards of a LIKE pattern are plain characters of the search text; a
    // pick on an empty list picks nothing and leaves the chooser open.
    void filterMatchesLiterallyAndEmptyListPicksNothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("rows");
        // Each row gives the text typed and the codes expected to remain listed.
        QTest::newRow("quote") << "'" << QStringList{"0002"};
        QTest::newRow("percent") << "%" << QStringList{"0003"};
        // As a LIKE wildcard "_" would also match "axb"; expecting only 0004 means it is matched
        // literally.
        QTest::newRow("underscore") << "a_b" << QStringList{"0004"};
        // Read as a pattern, "a%b" would match both "axb" and "a_b"; read literally it matches no
        // name, which gives the empty-list case.
        QTest::newRow("nothing matches") << "a%b" << QStringList{};
    }
    void filterMatchesLiterallyAndEmptyListPicksNothing()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, rows);
        TestHome home;
        const Database &db = home.dm().db();
        addCustomer(db, QStringLiteral("0001"), QStringLiteral("axb"), QStringLiteral("AXB"));
        addCustomer(db, QStringLiteral("0002"), QStringLiteral("O'Neil"), QStringLiteral("ON"));
        addCustomer(db, QStringLiteral("0003"), QStringLiteral("百分%店"), QStringLiteral("BFD"));
        addCustomer(db, QStringLiteral("0004"), QStringLiteral("a_b"), QStringLiteral("AB"));
        Tposxzkh chooser(home.dm());
        RecordingTarget returnScreen;
        auto registration = ChooserTargets::customers().add(QStringLiteral("TPOSXTD"), &returnScreen);
        // The chooser is opened with show() rather than choose(), so no caller key is passed; the
        // pick is expected on returnScreen, the target registered under the key set here.
        PosCustomerChooserCaller = QStringLiteral("TPOSXTD");
        chooser.show();
        typeText(chooser.filterBox(), typed);
        // Checked straight after typing with no wait, so the filter has been applied by the time
        // the last character arrives.
        QCOMPARE(listed(chooser.view()), rows);
        QTest::keyClick(chooser.filterBox(), Qt::Key_Return);
        // With nothing listed, Return leaves the log empty and the chooser visible; Escape then
        // closes it as rejected.
        if (rows.isEmpty()) {
            QVERIFY(returnScreen.log.isEmpty());
            QVERIFY(chooser.isVisible());
            QTest::keyClick(chooser.filterBox(), Qt::Key_Escape);
            QCOMPARE(chooser.result(), int(QDialog::Rejected));
        } else {
            QCOMPARE(returnScreen.log.value(0), QStringLiteral("code=") + rows.first());
            QCOMPARE(chooser.result(), int(QDialog::Accepted));
        }
        // Whichever way it closed, the chooser ends hidden with its filter emptied.
        QVERIFY(!chooser.isVisible());
        QVERIFY(chooser.filterBox()->text().isEmpty());
    }
};

QTEST_MAIN(TestTposxzkh)
#include "tst_tposxzkh.moc"
