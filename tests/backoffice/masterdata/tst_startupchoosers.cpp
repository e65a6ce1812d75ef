/*
 * Checks that createChoosers builds all six global chooser pointers as children of the given main
 * window, and that the add-member dialog fetches its introducer through the customer chooser. Each
 * test makes its own TestHome and creates the QMainWindow in an inner block. The checks after that
 * block see the pointers go null once the window and its children are destroyed.
 */
#include "backoffice/masterdata/choosers.h"
#include "tests/support/choosertesting.h"
#include "tests/support/testenv.h"
#include "ui/choosers/txspx.h"
#include "ui/choosers/txspxxs.h"
#include "ui/choosers/txzghs.h"
#include "ui/choosers/txzkh.h"
#include "ui/choosers/txzsp.h"
#include "ui/choosers/txzsp_xs.h"
#include "ui/members/ttjkh.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class TestStartupChoosers : public QObject
{
    Q_OBJECT
private slots:
    void startUpMakesOneOfEach()
    {
        TestHome home;
        {
            QMainWindow main;
            createChoosers(home.dm(), &main);
            QVERIFY(xzkh && xzghs && XZSP && XZSP_XS && xspxxs && xspx);
            QCOMPARE(xzkh->parentWidget(), &main);
        }
        QVERIFY(!xzkh && !xzghs && !XZSP && !XZSP_XS && !xspxxs && !xspx);
    }

    // The back office picks the add-member dialog's introducer with its own customer chooser.
    void addMemberDialogPicksTheIntroducerWithTheCustomerChooser()
    {
        TestHome home;
        ChooserFixture::addCustomer(home.dm().db(), QStringLiteral("0001"), QStringLiteral("张三"), QStringLiteral("ZS"));
        {
            QMainWindow main;
            createChoosers(home.dm(), &main);
            createAddMemberDialog(home.dm(), &main);
            QVERIFY(TJKH);
            QCOMPARE(TJKH->parentWidget(), &main);
            // Clicking the introducer button runs the chooser modally, so the Return key is queued
            // on a zero timer. The timer fires inside the chooser's own event loop and accepts the
            // current row, which the checks expect to be customer 0001.
            QTimer::singleShot(0, xzkh, [] { QTest::keyClick(xzkh->filterBox(), Qt::Key_Return); });
            QTest::mouseClick(TJKH->findChild<QPushButton *>(QStringLiteral("introducerButton")), Qt::LeftButton);
            // The chooser records which form called it, and only then does it write code and name
            // back into that form's boxes.
            QCOMPARE(CustomerChooserCaller, QStringLiteral("TTJKH"));
            QCOMPARE(TJKH->findChild<QLineEdit *>(QStringLiteral("JSRBM"))->text(), QStringLiteral("0001"));
            QCOMPARE(TJKH->findChild<QLineEdit *>(QStringLiteral("JSR"))->text(), QStringLiteral("张三"));
        }
        // The dialog was created with the main window as parent, so leaving the block deletes it
        // and the global pointer reads null.
        QVERIFY(!TJKH);
    }
};

QTEST_MAIN(TestStartupChoosers)
#include "tst_startupchoosers.moc"
