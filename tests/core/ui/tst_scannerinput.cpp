#include "core/ui/scannerinput.h"
#include "tests/support/ui/stampedkeys.h"
#include "tests/support/ui/windowtesting.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// A screen with its goods entry and another box, taking codes while `open`.
struct Screen
{
    Screen()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(entry);
        layout->addWidget(other);
        QObject::connect(other, &QLineEdit::returnPressed, [this] { ++enters; });
        ScannerInput::addScreen(&window, [this](const QString &code) {
            if (!open)
                return false;
            codes << code;
            return true;
        });
        window.show();
        WindowTesting::activate(&window);
        other->setFocus();
    }
    QWidget window;
    QLineEdit *entry = new QLineEdit(&window);
    QLineEdit *other = new QLineEdit(&window);
    QStringList codes;
    int enters = 0;
    bool open = true;
};

} // namespace

class TestScannerInput : public QObject
{
    Q_OBJECT
private:
    StampedKeys m_keys;

private slots:
    void initTestCase() { ScannerInput::install(); }
    void cleanup() { QTRY_VERIFY(ScannerInput::pendingCodes().isEmpty()); }

    void whoTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("scanner");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("enters");
        QTest::newRow("scanner") << "6910000000024" << true << QStringList{"6910000000024"} << "" << 0;
        QTest::newRow("scanner, capitals") << "AB12cd" << true << QStringList{"AB12cd"} << "" << 0;
        QTest::newRow("scanner, signs within") << "AB/12-3.4" << true << QStringList{"AB/12-3.4"} << "" << 0;
        QTest::newRow("person") << "6910000000024" << false << QStringList{} << "6910000000024" << 1;
        QTest::newRow("scanner, too short for a code") << "123" << true << QStringList{} << "123" << 1;
        QTest::newRow("person, a quantity") << "3" << false << QStringList{} << "3" << 1;
    }
    // A burst ended by Enter is a scan and goes to the screen, Enter included; anything else
    // reaches the box it was typed in, in order, Enter too.
    void whoTyped()
    {
        QFETCH(QString, text);
        QFETCH(bool, scanner);
        QFETCH(QStringList, codes);
        QFETCH(QString, typed);
        QFETCH(int, enters);
        Screen screen;
        if (scanner)
            m_keys.scan(text);
        else
            m_keys.type(text, true);
        QTRY_COMPARE(screen.other->text(), typed);
        QTRY_COMPARE(screen.codes, codes);
        QCOMPARE(screen.enters, enters);
        QCOMPARE(screen.entry->text(), QString());
    }

    // A burst that ends without Enter is typing: it reaches its box as soon as a key that is no
    // part of a scan comes, or once the gap has passed.
    void burstWithoutEnter()
    {
        Screen screen;
        m_keys.scan(QStringLiteral("6910")); // Enter included
        QTRY_COMPARE(screen.codes, QStringList{QStringLiteral("6910")});
        screen.codes.clear();
        // The same keys without their Enter.
        QElapsedTimer waited;
        waited.start();
        m_keys.scan(QStringLiteral("1234"), false);
        QCOMPARE(screen.other->text(), QString()); // held for the gap
        QTRY_COMPARE(screen.other->text(), QStringLiteral("1234"));
        QVERIFY(waited.elapsed() >= ScannerInput::BurstGapMs);
        // A key that ends them at once.
        screen.other->clear();
        QTest::sendKeyEvent(QTest::Press, screen.other, Qt::Key_5, QStringLiteral("5"), Qt::NoModifier);
        QTest::keyClick(screen.other, Qt::Key_Backspace);
        QCOMPARE(screen.other->text(), QString());
        QTest::sendKeyEvent(QTest::Press, screen.other, Qt::Key_6, QStringLiteral("6"), Qt::NoModifier);
        QTest::mouseClick(screen.entry, Qt::LeftButton);
        QCOMPARE(screen.other->text(), QStringLiteral("6"));
        QCOMPARE(screen.codes, QStringList{});
    }

    // Windows that are no screen's keep their keys untouched.
    void otherWindowsUntouched()
    {
        Screen screen;
        QLineEdit elsewhere;
        elsewhere.show();
        WindowTesting::activate(&elsewhere);
        QTest::keyClicks(&elsewhere, QStringLiteral("6910000000024"));
        QCOMPARE(elsewhere.text(), QStringLiteral("6910000000024")); // at once, nothing held
        QTest::keyClick(&elsewhere, Qt::Key_Return);
        QCOMPARE(screen.codes, QStringList{});
    }

    // A scan under a dialog waits until the dialog is gone and the screen is active again; a
    // screen that cannot take goods keeps it until it can.
    void keptUntilTheScreenTakesIt()
    {
        Screen screen;
        auto *dialog = new QDialog(&screen.window);
        auto *box = new QLineEdit(dialog);
        (new QVBoxLayout(dialog))->addWidget(box);
        int accepted = 0;
        QObject::connect(dialog, &QDialog::accepted, [&] { ++accepted; });
        dialog->show();
        WindowTesting::activate(dialog);
        box->setFocus();
        m_keys.scan(QStringLiteral("6900002"));
        QTest::qWait(50);
        QCOMPARE(ScannerInput::pendingCodes(), QStringList{QStringLiteral("6900002")});
        QCOMPARE(accepted, 0); // its Enter is no answer
        QCOMPARE(box->text(), QString());
        QVERIFY(dialog->isVisible());
        screen.open = false;
        dialog->close();
        WindowTesting::activate(&screen.window);
        screen.other->setFocus();
        QTest::qWait(50);
        QCOMPARE(screen.codes, QStringList{});
        screen.open = true;
        screen.entry->setFocus();
        QTRY_COMPARE(screen.codes, QStringList{QStringLiteral("6900002")});
        delete dialog;
    }
};

QTEST_MAIN(TestScannerInput)
#include "tst_scannerinput.moc"
