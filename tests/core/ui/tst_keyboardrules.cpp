#include "core/ui/keyboardrules.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

// The keys every box of both programs shares, whoever built the box.
class TestKeyboardRules : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { KeyboardRules::install(); }

    // Tab and Shift+Tab leave a multi-line box, plain or rich, editable or not; nothing is typed.
    void tabLeavesMultiLineBoxes_data()
    {
        QTest::addColumn<bool>("rich");
        QTest::addColumn<bool>("backwards");
        QTest::newRow("plain, Tab") << false << false;
        QTest::newRow("plain, Shift+Tab") << false << true;
        QTest::newRow("rich, Tab") << true << false;
        QTest::newRow("rich, Shift+Tab") << true << true;
    }
    void tabLeavesMultiLineBoxes()
    {
        QFETCH(bool, rich);
        QFETCH(bool, backwards);
        QWidget window;
        auto *before = new QLineEdit(&window);
        QWidget *box = rich ? static_cast<QWidget *>(new QTextEdit(&window)) : new QPlainTextEdit(&window);
        auto *after = new QLineEdit(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(box);
        layout->addWidget(after);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("paid"));
        QTest::keyClick(box, backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(QApplication::focusWidget(), backwards ? before : after);
        const QString text = rich ? static_cast<QTextEdit *>(box)->toPlainText() : static_cast<QPlainTextEdit *>(box)->toPlainText();
        QCOMPARE(text, QStringLiteral("paid"));
    }

    // Alt+Down opens a date box's calendar and keeps its date; without a calendar it is the box's own key.
    void altDownOpensTheCalendar()
    {
        QWidget window;
        auto *date = new QDateEdit(QDate(2024, 3, 5), &window);
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        date->setCalendarPopup(true);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(date);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        date->setFocus();
        QTest::keyClick(date, Qt::Key_Down, Qt::AltModifier);
        QTRY_VERIFY(date->calendarWidget() && date->calendarWidget()->isVisible());
        QCOMPARE(date->date(), QDate(2024, 3, 5));
        QCOMPARE(date->calendarWidget()->selectedDate(), QDate(2024, 3, 5));
        // Esc closes the calendar without a pick.
        QTest::keyClick(date->calendarWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!date->calendarWidget()->isVisible());
        QCOMPARE(date->date(), QDate(2024, 3, 5));
        // Down alone still steps the section.
        date->setFocus();
        QTest::keyClick(date, Qt::Key_Down);
        QVERIFY(!date->calendarWidget()->isVisible());
    }

    // Esc anywhere inside a window marked so closes its frame in the work area.
    void escapeClosesTheWindowAndItsFrame()
    {
        QMdiArea area;
        area.resize(600, 400);
        auto *form = new QWidget;
        form->setAttribute(Qt::WA_DeleteOnClose);
        auto *box = new QLineEdit(form);
        (new QVBoxLayout(form))->addWidget(box);
        KeyboardRules::closeOnEscape(form);
        QPointer<QMdiSubWindow> frame = area.addSubWindow(form);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        area.show();
        QApplication::setActiveWindow(&area);
        QVERIFY(QTest::qWaitForWindowActive(&area));
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Escape);
        QTRY_VERIFY(!frame);
        QVERIFY(area.subWindowList().isEmpty());
    }
};

QTEST_MAIN(TestKeyboardRules)
#include "tst_keyboardrules.moc"
