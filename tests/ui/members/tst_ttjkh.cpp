/*
 * Tests the add-member dialog TTJKH with the clock fixed at 2024-03-05 09:30. Each test builds its
 * own TestHome and seeds members, then drives the dialog by typing, Enter, Tab and button clicks
 * while ScriptedResponder collects the message texts. The dialog takes a callback that opens the
 * introducer chooser. addFor runs the dialog modally for a caller tag, and OK hands the new member
 * to the target registered under that tag in ChooserTargets::addedMembers(). Steps meant to run
 * inside a modal loop are queued with QTimer::singleShot(0, ...). Tests check the BM_KH rows
 * written and the introducer's points.
 */
#include "core/choosertargets.h"
#include "core/clock.h"
#include "core/settings.h"
#include "rules/members/memberregistration.h"
#include "tests/support/choosertesting.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "ui/choosers/tposxzkh.h"
#include "ui/members/ttjkh.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlRecord>
#include <QTest>
#include <QTimer>

using namespace ChooserFixture;

namespace {

// Matches the clock set in init, so a joining date defaulted from the clock compares equal to it.
const QDate Today(2024, 3, 5);

// Sends each character as a key click carrying the text, so the box gets typed input, as opposed
// to setText; this also works for Chinese names.
void typeText(QWidget *widget, const QString &text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::KeyAction::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Finds a line edit by object name; a name that matches nothing gives null and crashes the test
// where it is used.
QLineEdit *box(const TTJKH &dialog, const char *field)
{
    return dialog.findChild<QLineEdit *>(QLatin1String(field));
}

QPushButton *button(const TTJKH &dialog, const char *name)
{
    return dialog.findChild<QPushButton *>(QLatin1String(name));
}

QSqlRecord member(const Database &db, const QString &code)
{
    // value(0) gives an empty record when no member has the code.
    return db.rows(QStringLiteral("select * from BM_KH where BM=?"), {code}).value(0);
}

int memberCount(const Database &db)
{
    return db.scalar(QStringLiteral("select count(*) from BM_KH")).toInt();
}

// Three members: 0001 introduces with 100 points of which 20 redeemed, 0002 has a phone with
// "0004" inside, 0003.
void addMembers(const Database &db)
{
    // Inserted directly so the introducer's totals are known: ZJF 100 and SYJF 80, to which a
    // 50-point bonus is added later.
    db.execute(QStringLiteral("insert into BM_KH (BM, MC, JP, ZJF, DXJF, SYJF) values ('0001', '张三', 'ZS', 100, 20, 80)"));
    addCustomer(db, QStringLiteral("0002"), QStringLiteral("李四"), QStringLiteral("LS"), 0, 0,
                QStringLiteral("13900040000"));
    addCustomer(db, QStringLiteral("0003"), QStringLiteral("王五"), QStringLiteral("WW"));
}

void showAndActivate(QWidget &w)
{
    w.show();
    // Activating first lets focus checks and key clicks reach the dialog.
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

} // namespace

class TestTTJKH : public QObject
{
    Q_OBJECT
private slots:
    void init() { Clock::set(QDateTime(Today, QTime(9, 30))); }
    void cleanup()
    {
        Clock::set({});
        // AddMemberCaller is a global set by some tests; clearing it keeps one test's caller out
        // of the next.
        AddMemberCaller.clear();
    }

    void showingProposesTheCodeAndEmptiesTheBoxes()
    {
        TestHome home;
        addMembers(home.dm().db());
        // The introducer points setting is what the JSJF box shows once the dialog is shown.
        QVERIFY(Settings::setValue(Settings::IntroducerPoints, QStringLiteral("5")));
        TTJKH dialog(home.dm(), {});
        QCOMPARE(dialog.windowTitle(), QStringLiteral("添加会员"));
        QVERIFY(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
        // Stale values in every box prove that showing the dialog resets them, not the
        // constructor.
        for (const char *field : {"KH", "DH", "JSRBM", "JSR", "SR", "BZ"})
            box(dialog, field)->setText(QStringLiteral("1999"));
        box(dialog, "ZK")->setText(QStringLiteral("0.5"));
        dialog.findChild<QDateEdit *>(QStringLiteral("RQ"))->setDate(QDate(2020, 1, 1));

        showAndActivate(dialog);
        // With 0001 to 0003 taken the dialog proposes 0004, although 0002's phone contains "0004".
        QCOMPARE(box(dialog, "BM")->text(), QStringLiteral("0004"));
        QCOMPARE(box(dialog, "ZK")->text(), QStringLiteral("1"));
        QCOMPARE(box(dialog, "JSJF")->text(), QStringLiteral("5"));
        for (const char *field : {"KH", "DH", "JSRBM", "JSR", "BZ"})
            QVERIFY2(box(dialog, field)->text().isEmpty(), field);
        // A reset birthday box shows "--", not an empty text.
        QCOMPARE(box(dialog, "SR")->text(), QStringLiteral("--"));
        QCOMPARE(dialog.findChild<QDateEdit *>(QStringLiteral("RQ"))->date(), Today);
        QCOMPARE(QApplication::focusWidget(), box(dialog, "MC"));

        // Enter moves on to the next control.
        QTest::keyClick(box(dialog, "MC"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), box(dialog, "KH"));
        QVERIFY(dialog.isVisible());
    }

    void leavingTheCodeBoxRefusesAnExistingCode()
    {
        TestHome home;
        addMembers(home.dm().db());
        ScriptedResponder responder;
        TTJKH dialog(home.dm(), {});
        showAndActivate(dialog);
        QDateEdit *joined = dialog.findChild<QDateEdit *>(QStringLiteral("RQ"));
        joined->setDate(QDate(2020, 1, 1));
        QLineEdit *code = box(dialog, "BM");
        code->setFocus();
        // 0002 is taken, so leaving the box by Tab refuses it: the box is emptied, focus stays,
        // and the joining date set to 2020 goes back to Today.
        code->setText(QStringLiteral("0002"));
        QTest::keyClick(code, Qt::Key_Tab);
        QCOMPARE(responder.texts(), QStringList{MemberRegistration::DuplicateCodeText});
        QVERIFY(code->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), code);
        QCOMPARE(joined->date(), Today);

        // A code only contained in another member's phone is free.
        code->setText(QStringLiteral("0004"));
        QTest::keyClick(code, Qt::Key_Return);
        QCOMPARE(responder.texts().size(), 1);
        QCOMPARE(QApplication::focusWidget(), box(dialog, "MC"));
    }

    // At the counter the introducer is picked with the counter's own chooser; the new member goes
    // back to the sale screen, which looks it up by its exact code.
    void okWritesTheMemberAndHandsItToTheCaller()
    {
        TestHome home;
        const Database &db = home.dm().db();
        addMembers(db);
        ScriptedResponder responder;
        Tposxzkh chooser(home.dm());
        // The chooser is opened for caller "TTJKH" with the filter "zs"; the Enter queued below
        // picks member 0001, as the JSRBM and JSR checks show.
        TTJKH dialog(home.dm(), [&] { chooser.choose(QStringLiteral("TTJKH"), QStringLiteral("zs")); });
        RecordingTarget saleScreen;
        RecordingTarget backOfficeSales;
        // Two targets are registered; only the one whose tag is passed to addFor must get the new
        // member.
        auto counter = ChooserTargets::addedMembers().add(QStringLiteral("TXSDPOS"), &saleScreen);
        auto backOffice = ChooserTargets::addedMembers().add(QStringLiteral("TXSD"), &backOfficeSales);

        // Queued so it runs inside addFor's modal loop.
        QTimer::singleShot(0, &dialog, [&] {
            typeText(box(dialog, "MC"), QStringLiteral("赵六"));
            box(dialog, "DH")->setText(QStringLiteral("13800000001"));
            // Index 2 is stored as JG "售价二".
            dialog.findChild<QComboBox *>(QStringLiteral("JG"))->setCurrentIndex(2);
            dialog.findChild<QCheckBox *>(QStringLiteral("TSJ"))->setChecked(true);
            // With lunar checked, the birthday 19900506 is stored in SRBAK as 1990-05-06 and SR
            // stays null.
            dialog.findChild<QRadioButton *>(QStringLiteral("lunar"))->setChecked(true);
            box(dialog, "SR")->setText(QStringLiteral("19900506"));
            // Queued before the click so the Enter lands once the chooser's own loop is running.
            QTimer::singleShot(0, &chooser, [&] { QTest::keyClick(chooser.filterBox(), Qt::Key_Return); });
            QTest::mouseClick(button(dialog, "introducerButton"), Qt::LeftButton);
            // Non-numeric introducer points make OK refuse with BadPointsText and write nothing;
            // the member count stays at 4.
            box(dialog, "JSJF")->setText(QStringLiteral("abc"));
            QTest::mouseClick(button(dialog, "okButton"), Qt::LeftButton);
            // Refused with nothing written; corrected, the second OK writes once.
            QVERIFY(dialog.isVisible());
            QCOMPARE(memberCount(db), 4);
            box(dialog, "JSJF")->setText(QStringLiteral("50"));
            QTest::mouseClick(button(dialog, "okButton"), Qt::LeftButton);
        });
        // The corrected second OK accepts the dialog.
        QCOMPARE(dialog.addFor(QStringLiteral("TXSDPOS")), int(QDialog::Accepted));
        QCOMPARE(PosCustomerChooserCaller, QStringLiteral("TTJKH"));
        QCOMPARE(responder.texts(), QStringList{MemberRegistration::BadPointsText});
        QCOMPARE(saleScreen.log, QStringList{"member=0004"});
        QVERIFY(backOfficeSales.log.isEmpty());
        QVERIFY(!dialog.isVisible());

        QCOMPARE(memberCount(db), 5);
        const QSqlRecord added = member(db, QStringLiteral("0004"));
        QCOMPARE(added.value("MC").toString(), QStringLiteral("赵六"));
        QCOMPARE(added.value("JG").toString(), QStringLiteral("售价二"));
        // The discount left at its default is stored as 1.
        QCOMPARE(added.value("ZK").toDouble(), 1.0);
        QCOMPARE(added.value("TSJ").toInt(), 1);
        QCOMPARE(added.value("JSRBM").toString(), QStringLiteral("0001"));
        QCOMPARE(added.value("JSR").toString(), QStringLiteral("张三"));
        QCOMPARE(added.value("SRBAK").toString(), QStringLiteral("1990-05-06 00:00:00"));
        QVERIFY(added.value("SR").isNull());
        QCOMPARE(added.value("RQ").toString(), QStringLiteral("2024-03-05 00:00:00"));
        const QSqlRecord introducer = member(db, QStringLiteral("0001"));
        // The 50 introducer points go to 0001: JSRJF 50, ZJF 100+50=150, SYJF 80+50=130.
        QCOMPARE(introducer.value("JSRJF").toDouble(), 50.0);
        QCOMPARE(introducer.value("ZJF").toDouble(), 150.0);
        QCOMPARE(introducer.value("SYJF").toDouble(), 130.0);
    }

    // Walked with Enter from the name to "确 定", the dialog never opens the introducer's
    // chooser, whose next Enter would pick a member nobody chose; Space on "..." still opens it.
    void enterWalkPicksNoIntroducer()
    {
        TestHome home;
        const Database &db = home.dm().db();
        addMembers(db);
        ScriptedResponder responder;
        Tposxzkh chooser(home.dm());
        int opened = 0;
        // Counts the callback's calls, so any opening of the chooser during the Enter walk shows
        // up.
        TTJKH dialog(home.dm(), [&] {
            ++opened;
            chooser.choose(QStringLiteral("TTJKH"));
        });
        RecordingTarget saleScreen;
        auto counter = ChooserTargets::addedMembers().add(QStringLiteral("TXSDPOS"), &saleScreen);
        QStringList walked;
        QTimer::singleShot(0, &dialog, [&] {
            QApplication::setActiveWindow(&dialog);
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            QPushButton *introducer = button(dialog, "introducerButton");
            introducer->setFocus(Qt::TabFocusReason);
            // Escape is queued so the chooser that Space opens closes without a pick.
            QTimer::singleShot(0, &chooser, [&] { QTest::keyClick(&chooser, Qt::Key_Escape); });
            QTest::keyClick(introducer, Qt::Key_Space);
            QCOMPARE(opened, 1);
            QApplication::setActiveWindow(&dialog);
            box(dialog, "MC")->setFocus(Qt::TabFocusReason);
            QVERIFY(QApplication::focusWidget());
            typeText(QApplication::focusWidget(), QStringLiteral("赵六"));
            // Presses Enter at most 40 times from the name box and records each focused control;
            // the loop ends once the dialog hides after "确 定".
            for (int i = 0; i < 40 && dialog.isVisible(); ++i) {
                walked << QApplication::focusWidget()->objectName();
                // A chooser shown by mistake would take this Enter as its pick.
                QTimer::singleShot(0, &chooser, [&] {
                    if (chooser.isVisible())
                        QTest::keyClick(&chooser, Qt::Key_Return);
                });
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            }
        });
        // A walk that stops short ends the dialog instead of waiting on it.
        QTimer::singleShot(5000, &dialog, [&] { dialog.reject(); });
        QCOMPARE(dialog.addFor(QStringLiteral("TXSDPOS")), int(QDialog::Accepted));
        // The walk must pass over "..." without opening it; opened stays at the one Space press.
        QVERIFY2(walked.contains(QStringLiteral("introducerButton")), qPrintable(walked.join(u' ')));
        QCOMPARE(walked.last(), QStringLiteral("okButton"));
        QCOMPARE(opened, 1);
        QCOMPARE(saleScreen.log, QStringList{"member=0004"});
        const QSqlRecord added = member(db, QStringLiteral("0004"));
        QCOMPARE(added.value("MC").toString(), QStringLiteral("赵六"));
        QCOMPARE(added.value("JSRBM").toString(), QString());
        QCOMPARE(added.value("JSR").toString(), QString());
        // No member got introducer points, and 0001's ZJF stays at its seeded 100.
        QCOMPARE(db.scalar(QStringLiteral("select coalesce(sum(coalesce(JSRJF, 0)), 0) from BM_KH")).toDouble(), 0.0);
        QCOMPARE(member(db, QStringLiteral("0001")).value("ZJF").toDouble(), 100.0);
    }

    // Each row puts one bad value into one box after the name is filled, and gives the refusal
    // text and the box that must get focus; 19901301 has month 13.
    void okRefusesWithNothingWritten_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("focused");
        QTest::newRow("no name") << "MC" << "" << MemberRegistration::MissingCodeOrNameText << "MC";
        QTest::newRow("code typed over an existing one")
            << "BM" << "0003" << MemberRegistration::DuplicateCodeText << "BM";
        QTest::newRow("discount 0") << "ZK" << "0" << MemberRegistration::BadDiscountText << "ZK";
        QTest::newRow("discount no number") << "ZK" << "1.2.3" << MemberRegistration::BadDiscountText << "ZK";
        QTest::newRow("birthday no date") << "SR" << "19901301" << QStringLiteral("请输入正确的生日日期！") << "SR";
    }
    void okRefusesWithNothingWritten()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, refusal);
        QFETCH(QString, focused);
        TestHome home;
        addMembers(home.dm().db());
        ScriptedResponder responder;
        TTJKH dialog(home.dm(), {});
        RecordingTarget sales;
        auto registration = ChooserTargets::addedMembers().add(QStringLiteral("TXSD"), &sales);
        // The dialog is shown directly, not through addFor, so the caller tag is set here.
        AddMemberCaller = QStringLiteral("TXSD");
        showAndActivate(dialog);
        box(dialog, "MC")->setText(QStringLiteral("赵六"));
        box(dialog, qPrintable(field))->setText(value);
        QTest::mouseClick(button(dialog, "okButton"), Qt::LeftButton);
        QCOMPARE(responder.texts(), QStringList{refusal});
        QVERIFY(dialog.isVisible());
        QVERIFY(sales.log.isEmpty());
        QCOMPARE(memberCount(home.dm().db()), 4);
        QCOMPARE(QApplication::focusWidget(), box(dialog, qPrintable(focused)));
        // A duplicate code is also emptied from the box.
        if (refusal == MemberRegistration::DuplicateCodeText)
            QVERIFY(box(dialog, "BM")->text().isEmpty());
    }

    // A joining date typed that does not exist stays as typed and is refused once, by leaving the
    // box or by OK, with nothing written; the date stored is the one shown.
    void joiningDateIsTheDateShown()
    {
        TestHome home;
        addMembers(home.dm().db());
        ScriptedResponder responder;
        TTJKH dialog(home.dm(), {});
        RecordingTarget sales;
        auto registration = ChooserTargets::addedMembers().add(QStringLiteral("TXSD"), &sales);
        AddMemberCaller = QStringLiteral("TXSD");
        showAndActivate(dialog);
        box(dialog, "MC")->setText(QStringLiteral("赵六"));
        QDateEdit *joined = dialog.findChild<QDateEdit *>(QStringLiteral("RQ"));
        joined->setFocus(Qt::TabFocusReason);
        // Waits until focusing selects the whole date text, so the keys typed next replace it.
        QTRY_COMPARE(joined->findChild<QLineEdit *>()->selectedText(), Today.toString(Qt::ISODate));
        // February 2024 has no 30th; the box keeps the text as typed.
        QTest::keyClicks(joined, QStringLiteral("2024-02-30"));
        QTest::mouseClick(button(dialog, "okButton"), Qt::LeftButton);
        QTRY_COMPARE(responder.texts(), QStringList{QStringLiteral("请输入正确的日期！")});
        QCOMPARE(joined->text(), QStringLiteral("2024-02-30"));
        QTRY_COMPARE(QApplication::focusWidget(), joined);
        QVERIFY(dialog.isVisible());
        QCOMPARE(memberCount(home.dm().db()), 4);

        responder.clear();
        // Ctrl+A selects the invalid text; 2024-02-29 exists because 2024 is a leap year.
        QTest::keyClick(joined, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(joined, QStringLiteral("2024-02-29"));
        QTest::mouseClick(button(dialog, "okButton"), Qt::LeftButton);
        QVERIFY(responder.texts().isEmpty());
        QCOMPARE(memberCount(home.dm().db()), 5);
        QCOMPARE(Database::toDate(home.dm().db().scalar(QStringLiteral("select RQ from BM_KH where MC='赵六'"))),
                 QDate(2024, 2, 29));
    }

    void exitAndClearWriteNothing()
    {
        TestHome home;
        addMembers(home.dm().db());
        ScriptedResponder responder;
        TTJKH dialog(home.dm(), {});
        showAndActivate(dialog);
        box(dialog, "MC")->setText(QStringLiteral("赵六"));
        box(dialog, "ZK")->setText(QStringLiteral("0.9"));
        // Clearing empties the name and code and resets the discount to 1, but it does not propose
        // a new code the way showing does.
        QTest::mouseClick(button(dialog, "clearButton"), Qt::LeftButton);
        QVERIFY(box(dialog, "MC")->text().isEmpty());
        QVERIFY(box(dialog, "BM")->text().isEmpty());
        QCOMPARE(box(dialog, "ZK")->text(), QStringLiteral("1"));
        QVERIFY(dialog.isVisible());
        QTest::mouseClick(button(dialog, "exitButton"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        // Exit rejects the dialog without any message or write.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(memberCount(home.dm().db()), 4);
        QVERIFY(responder.texts().isEmpty());
    }
};

QTEST_MAIN(TestTTJKH)
#include "tst_ttjkh.moc"
