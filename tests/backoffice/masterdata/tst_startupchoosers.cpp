#include "backoffice/masterdata/choosers.h"
#include "tests/support/testenv.h"
#include "ui/choosers/txspx.h"
#include "ui/choosers/txspxxs.h"
#include "ui/choosers/txzghs.h"
#include "ui/choosers/txzkh.h"
#include "ui/choosers/txzsp.h"
#include "ui/choosers/txzsp_xs.h"

#include <QMainWindow>
#include <QTest>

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
};

QTEST_MAIN(TestStartupChoosers)
#include "tst_startupchoosers.moc"
