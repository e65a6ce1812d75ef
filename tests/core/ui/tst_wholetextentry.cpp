#include "core/ui/wholetextentry.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// A window with a box before the money box and the money box, its caption "&Amount" its buddy.
struct Window
{
    QWidget window;
    QLineEdit *before = new QLineEdit(&window);
    QLabel *caption = new QLabel(QStringLiteral("&Amount"), &window);
    QLineEdit *amount = new QLineEdit(QStringLiteral("35.50"), &window);

    Window()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(caption);
        layout->addWidget(amount);
        caption->setBuddy(amount);
        WholeTextEntry::install(amount);
        window.show();
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("the window is not active");
        before->setFocus();
    }
};

enum class Entry { Click, Tab, Backtab, Shortcut, Program, WindowOpens };

void enter(Window &w, Entry how)
{
    switch (how) {
    case Entry::Click:
        // Near the left edge, where the click would put the cursor before the figure.
        QTest::mouseClick(w.amount, Qt::LeftButton, {}, QPoint(3, w.amount->height() / 2));
        break;
    case Entry::Tab:
        QTest::keyClick(w.before, Qt::Key_Tab);
        break;
    case Entry::Backtab:
        w.amount->setFocus(Qt::BacktabFocusReason);
        break;
    case Entry::Shortcut:
        QTest::keyClick(w.before, Qt::Key_A, Qt::AltModifier);
        break;
    case Entry::Program:
        w.amount->setFocus();
        break;
    case Entry::WindowOpens: {
        // The box has the focus before the window is active, as a dialog sets it while opening.
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        QVERIFY(QTest::qWaitForWindowActive(&other));
        w.amount->setFocus();
        QApplication::setActiveWindow(&w.window);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        break;
    }
    }
}

} // namespace

class TestWholeTextEntry : public QObject
{
    Q_OBJECT
private slots:
    void typingReplacesTheFigure_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("click") << int(Entry::Click);
        QTest::newRow("tab") << int(Entry::Tab);
        QTest::newRow("back tab") << int(Entry::Backtab);
        QTest::newRow("caption's Alt key") << int(Entry::Shortcut);
        QTest::newRow("moved there by the window") << int(Entry::Program);
        QTest::newRow("the window opens on it") << int(Entry::WindowOpens);
    }
    void typingReplacesTheFigure()
    {
        QFETCH(int, how);
        Window w;
        enter(w, Entry(how));
        QVERIFY(w.amount->hasFocus());
        QTRY_COMPARE(w.amount->selectedText(), QStringLiteral("35.50"));
        QTest::keyClicks(w.amount, QStringLiteral("3"));
        QCOMPARE(w.amount->text(), QStringLiteral("3"));
    }

    // A window that fills the box as it is entered gets its new figure selected. Once in the
    // box, clicks place the cursor; back in the window, a figure half typed stays as it is.
    void selectedOnEntryOnly()
    {
        Window w;
        w.amount->clear();
        struct Fill : QObject
        {
            bool eventFilter(QObject *o, QEvent *e) override
            {
                if (e->type() == QEvent::FocusIn && static_cast<QLineEdit *>(o)->text().isEmpty())
                    static_cast<QLineEdit *>(o)->setText(QStringLiteral("18.44"));
                return false;
            }
        } fill;
        w.amount->installEventFilter(&fill);
        enter(w, Entry::Click);
        QTRY_COMPARE(w.amount->selectedText(), QStringLiteral("18.44"));

        QTest::mouseClick(w.amount, Qt::LeftButton, {}, QPoint(3, w.amount->height() / 2));
        QVERIFY(!w.amount->hasSelectedText());
        QTest::keyClick(w.amount, Qt::Key_End);
        QTest::keyClicks(w.amount, QStringLiteral("1"));
        QCOMPARE(w.amount->text(), QStringLiteral("18.441"));
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QApplication::setActiveWindow(&w.window);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QTest::qWait(20);
        QVERIFY(!w.amount->hasSelectedText());
        QTest::keyClicks(w.amount, QStringLiteral("2"));
        QCOMPARE(w.amount->text(), QStringLiteral("18.4412"));
        w.amount->removeEventFilter(&fill);
    }
};

QTEST_MAIN(TestWholeTextEntry)
#include "tst_wholetextentry.moc"
