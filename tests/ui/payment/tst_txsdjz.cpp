#include "core/inifile.h"
#include "core/poledisplay.h"
#include "core/serialport.h"
#include "core/settings.h"
#include "tests/support/ptypair.h"
#include "tests/support/scriptedresponder.h"
#include "tests/support/testenv.h"
#include "ui/payment/txsdjz.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// A sale window as the dialog sees it: what it shows, and what it was given.
class SaleWindow : public PaymentTarget
{
public:
    explicit SaleWindow(const QString &tag)
        : m_tag(PaymentTargets::callers().add(tag, this))
    {
    }
    QString number = QStringLiteral("2026031485300001");
    double total = 35.5;
    double balance = 0;
    QList<PaymentFigures> written;
    int approvals = 0;

    QString paymentDocumentNumber() const override { return number; }
    bool paymentDocumentApproved() const override { return approvals > 0; }
    double paymentDocumentTotal() const override { return total; }
    double paymentCustomerBalance() const override { return balance; }
    void writePayment(const PaymentFigures &payment) override { written << payment; }
    void approvePayment() override { ++approvals; }

private:
    TargetRegistration<PaymentTarget> m_tag;
};

// Replaces a box's text the way the cashier does: select all, type.
void type(QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
}

} // namespace

class TestTxsdjz : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<QWidget> m_owner;
    PtyPair m_pty;

    TDM_CS &dm() { return m_home->dm(); }

    TXSDJZ *dialog()
    {
        TXSDJZ::create(dm(), m_owner.get());
        return XSDJZ;
    }
    void useDisplay(const QString &model, const QString &device)
    {
        QVERIFY(IniFile::write(Settings::file(), QLatin1String(Settings::PortsSection), QStringLiteral("COM2"), device));
        dm().PoleDisplayModel = model;
        dm().PoleDisplayPort = QStringLiteral("COM2");
    }
    static void waitForDue(TXSDJZ *d) { QTRY_VERIFY(!d->findChild<QTimer *>()->isActive()); }

private slots:
    void initTestCase() { QVERIFY2(m_pty.start(), qPrintable(m_pty.errorString())); }
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_home->loginAs(QStringLiteral("853"));
        m_owner = std::make_unique<QWidget>();
    }
    void cleanup()
    {
        m_owner.reset();
        m_home.reset();
    }

    // Shown for the sales window: cash chosen with the amount due, the change as typed, and the
    // numeric-pad "/" writes the payment, approves and closes.
    void cashWithChange()
    {
        ScriptedResponder responder;
        SaleWindow window(PaymentTargets::BackOfficeTag);
        TXSDJZ *d = dialog();
        QCOMPARE(d->windowTitle(), QStringLiteral("付款"));
        QCOMPARE(d->dueLabel()->text(), QStringLiteral("0.00"));
        d->payFor(PaymentTargets::BackOfficeTag, QStringLiteral("35.50"));
        QVERIFY(QTest::qWaitForWindowExposed(d));
        QCOMPARE(PaymentCaller, QStringLiteral("THT"));
        QCOMPARE(d->dueLabel()->text(), QStringLiteral("35.50"));
        QLineEdit *cash = d->amountBox(SalePayment::Cash);
        QCOMPARE(cash->text(), QStringLiteral("35.50"));
        QVERIFY(cash->hasFocus());
        QVERIFY(d->choiceButton(SalePayment::Choice::Cash)->isChecked());
        for (auto box : {SalePayment::StoredValue, SalePayment::Card, SalePayment::Voucher, SalePayment::Debt})
            QVERIFY(!d->amountBox(box)->isEnabled());

        type(cash, QStringLiteral("5a/0")); // the cash box takes digits and the point only
        QCOMPARE(cash->text(), QStringLiteral("50"));
        QCOMPARE(d->changeBox()->text(), QStringLiteral("14.50"));
        QTest::keyClick(cash, Qt::Key_Return); // Enter moves on; leaving formats the box
        QVERIFY(!cash->hasFocus());
        QCOMPARE(cash->text(), QStringLiteral("50.00"));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Slash, Qt::KeypadModifier);
        QCOMPARE(window.written.size(), 1);
        const PaymentFigures &p = window.written.first();
        QCOMPARE(QList<double>({p.cash, p.storedValue, p.card, p.voucher, p.change, p.debt}),
                 QList<double>({50, 0, 0, 0, 14.5, 0}));
        QCOMPARE(window.approvals, 1);
        QVERIFY(!d->isVisible());
        QVERIFY(responder.messages().isEmpty());
    }

    // The ways to pay are one Tab stop, on the checked one (Shift+Tab comes back to it from
    // "确定"); the arrows choose another, which is then the stop.
    void tabLandsOnTheCheckedWayToPay()
    {
        ScriptedResponder responder;
        SaleWindow window(PaymentTargets::BackOfficeTag);
        TXSDJZ *d = dialog();
        d->payFor(PaymentTargets::BackOfficeTag, QStringLiteral("35.50"));
        QVERIFY(QTest::qWaitForWindowActive(d));
        d->choiceButton(SalePayment::Choice::Card)->click();
        QLineEdit *card = d->amountBox(SalePayment::Card);
        QVERIFY(card->isEnabled());
        card->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 6 && d->findChildren<QRadioButton *>().indexOf(qobject_cast<QRadioButton *>(QApplication::focusWidget())) < 0; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), d->choiceButton(SalePayment::Choice::Card));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), d->okButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), d->choiceButton(SalePayment::Choice::Card));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QVERIFY(d->choiceButton(SalePayment::Choice::Voucher)->isChecked());
        QCOMPARE(QApplication::focusWidget(), d->choiceButton(SalePayment::Choice::Voucher));
        d->exitButton()->click();
    }

    void typedAmountReplacesTheFigure_data()
    {
        QTest::addColumn<bool>("combined");
        QTest::addColumn<bool>("click");
        QTest::newRow("cash as the dialog opens") << false << false;
        QTest::newRow("card clicked") << true << true;
        QTest::newRow("card tabbed to") << true << false;
    }
    // The cashier types the amount over the figure a box holds, without selecting it first.
    void typedAmountReplacesTheFigure()
    {
        QFETCH(bool, combined);
        QFETCH(bool, click);
        ScriptedResponder responder;
        SaleWindow window(PaymentTargets::BackOfficeTag);
        TXSDJZ *d = dialog();
        d->payFor(PaymentTargets::BackOfficeTag, QStringLiteral("35.50"));
        QVERIFY(QTest::qWaitForWindowActive(d));
        QLineEdit *box = d->amountBox(SalePayment::Cash);
        if (combined) {
            d->choiceButton(SalePayment::Choice::Combined)->click();
            box = d->amountBox(SalePayment::Card);
            QVERIFY(box->isEnabled());
            if (click)
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
            else
                box->setFocus(Qt::TabFocusReason);
        }
        QVERIFY(!box->text().isEmpty());
        QTRY_COMPARE(box->selectedText(), box->text());
        QTest::keyClicks(box, QStringLiteral("50"));
        QCOMPARE(box->text(), QStringLiteral("50"));
        d->reject();
    }

    // A payment that does not cover the amount due stays open with the message; under 联合结账
    // an emptied card box shows the old change, and OK works it out again. F4 closes without
    // writing.
    void shortPaymentAndExit()
    {
        ScriptedResponder responder;
        SaleWindow window(PaymentTargets::BackOfficeTag);
        TXSDJZ *d = dialog();
        d->payFor(PaymentTargets::BackOfficeTag, QStringLiteral("35.50"));
        QVERIFY(QTest::qWaitForWindowExposed(d));
        d->choiceButton(SalePayment::Choice::Combined)->click();
        type(d->amountBox(SalePayment::Cash), QStringLiteral("25.5"));
        type(d->amountBox(SalePayment::Card), QStringLiteral("10"));
        QCOMPARE(d->changeBox()->text(), QStringLiteral("0.00"));
        // Emptied: the change shown stays as it was.
        d->amountBox(SalePayment::Card)->selectAll();
        QTest::keyClick(d->amountBox(SalePayment::Card), Qt::Key_Backspace);
        QCOMPARE(d->amountBox(SalePayment::Card)->text(), QString());
        QCOMPARE(d->changeBox()->text(), QStringLiteral("0.00"));

        QTest::keyClick(d->amountBox(SalePayment::Card), Qt::Key_F5);
        QCOMPARE(responder.texts(), QStringList{SalePayment::ShortPaymentText});
        QCOMPARE(d->changeBox()->text(), QStringLiteral("-10.00"));
        // Paid in parts: the part being typed is ready to be typed again.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(d->amountBox(SalePayment::Card)));
        QVERIFY(d->isVisible());
        QVERIFY(window.written.isEmpty());

        // "欠款" puts the amount due on account.
        d->choiceButton(SalePayment::Choice::Debt)->click();
        QCOMPARE(d->amountBox(SalePayment::Debt)->text(), QStringLiteral("35.50"));
        QCOMPARE(d->amountBox(SalePayment::Cash)->text(), QStringLiteral("0.00"));
        QCOMPARE(d->changeBox()->text(), QStringLiteral("0.00"));
        QTest::keyClick(d->amountBox(SalePayment::Debt), Qt::Key_F4);
        QVERIFY(!d->isVisible());
        QVERIFY(window.written.isEmpty());
        QCOMPARE(window.approvals, 0);
    }

    void shortPaymentSelectsTheAmount_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("box");
        QTest::newRow("cash") << int(SalePayment::Choice::Cash) << int(SalePayment::Cash);
        QTest::newRow("card") << int(SalePayment::Choice::Card) << int(SalePayment::Card);
        QTest::newRow("voucher") << int(SalePayment::Choice::Voucher) << int(SalePayment::Voucher);
        QTest::newRow("in parts, cash typed last") << int(SalePayment::Choice::Combined) << int(SalePayment::Cash);
    }
    // "付款金额不能小于应付金额！": the short amount is selected in its box, so the amount typed
    // next replaces it instead of being added to its digits ("30" then "50" is 50, not 3050).
    void shortPaymentSelectsTheAmount()
    {
        QFETCH(int, choice);
        QFETCH(int, box);
        ScriptedResponder responder;
        SaleWindow window(PaymentTargets::BackOfficeTag);
        TXSDJZ *d = dialog();
        d->payFor(PaymentTargets::BackOfficeTag, QStringLiteral("35.50"));
        QApplication::setActiveWindow(d);
        QVERIFY(QTest::qWaitForWindowActive(d));
        d->choiceButton(SalePayment::Choice(choice))->click();
        if (SalePayment::Choice(choice) == SalePayment::Choice::Combined)
            type(d->amountBox(SalePayment::Card), QStringLiteral("1"));
        QLineEdit *amount = d->amountBox(SalePayment::Box(box));
        type(amount, QStringLiteral("30"));
        QTest::keyClick(amount, Qt::Key_F5);
        QCOMPARE(responder.texts(), QStringList{SalePayment::ShortPaymentText});
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(amount));
        QCOMPARE(amount->selectedText(), QStringLiteral("30"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("50"));
        QCOMPARE(amount->text(), QStringLiteral("50"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
        QCOMPARE(window.written.size(), 1);
        QCOMPARE(window.approvals, 1);
        const PaymentFigures &paid = window.written.first();
        const double parts[] = {paid.cash, paid.storedValue, paid.card, paid.voucher, paid.debt};
        QCOMPARE(parts[box], 50.0);
        QCOMPARE(paid.change, SalePayment::Choice(choice) == SalePayment::Choice::Combined ? 15.5 : 14.5);
    }

    void partsAgainstTheDue_data()
    {
        QTest::addColumn<QString>("due");
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept"); // what the box takes of the keys
        QTest::addColumn<QString>("set");  // then set as a paste past the box's keys would
        QTest::newRow("stored value") << "20.00" << int(SalePayment::StoredValue) << "-50" << "50" << "-50";
        QTest::newRow("debt") << "20.00" << int(SalePayment::Debt) << "-20" << "20" << "-20";
        QTest::newRow("card on a negative due") << "-20.00" << int(SalePayment::Card) << "-5" << "-5" << "5";
    }
    // Under 联合结账 a part takes the due's sign only: the minus key does nothing on a due above 0,
    // and a part against the due is refused at OK with the focus back on its box.
    void partsAgainstTheDue()
    {
        QFETCH(QString, due);
        QFETCH(int, box);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(QString, set);
        ScriptedResponder responder;
        SaleWindow window(PaymentTargets::BackOfficeTag);
        window.total = due.toDouble();
        TXSDJZ *d = dialog();
        d->payFor(PaymentTargets::BackOfficeTag, due);
        QVERIFY(QTest::qWaitForWindowExposed(d));
        d->choiceButton(SalePayment::Choice::Combined)->click();
        QLineEdit *part = d->amountBox(SalePayment::Box(box));
        type(part, typed);
        QCOMPARE(part->text(), kept);
        part->setText(set);
        d->okButton()->setFocus();
        d->okButton()->click();
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("请输入正确的金额！")});
        QVERIFY(part->hasFocus());
        QVERIFY(window.written.isEmpty());
        QCOMPARE(window.approvals, 0);
        QVERIFY(d->isVisible());
    }

    // Money is typed in cents: a box typed with a fraction of a cent is paid, and shown once left,
    // as the cents it is rounded to; the change follows from those cents.
    void typedFractionsArePaidInCents_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("changeShown");
        QTest::addColumn<QString>("boxShown");
        QTest::addColumn<QList<double>>("written"); // cash, stored value, card, voucher, change, debt
        QTest::newRow("stored value, half a cent") << int(SalePayment::Choice::StoredValue) << int(SalePayment::StoredValue)
                                                   << "20.005" << "0.01" << "20.01"
                                                   << QList<double>{0, 20.01, 0, 0, 0.01, 0};
        QTest::newRow("stored value, below half a cent")
            << int(SalePayment::Choice::StoredValue) << int(SalePayment::StoredValue) << "20.004" << "0.00" << "20"
            << QList<double>{0, 20, 0, 0, 0, 0};
        QTest::newRow("cash, half a cent") << int(SalePayment::Choice::Cash) << int(SalePayment::Cash) << "50.005"
                                           << "30.01" << "50.01" << QList<double>{50.01, 0, 0, 0, 30.01, 0};
        QTest::newRow("card") << int(SalePayment::Choice::Card) << int(SalePayment::Card) << "20.999" << "1.00"
                              << "21.00" << QList<double>{0, 0, 21, 0, 1, 0};
    }
    void typedFractionsArePaidInCents()
    {
        QFETCH(int, choice);
        QFETCH(int, box);
        QFETCH(QString, typed);
        QFETCH(QString, changeShown);
        QFETCH(QString, boxShown);
        QFETCH(QList<double>, written);
        ScriptedResponder responder;
        SaleWindow window(PaymentTargets::BackOfficeTag);
        window.total = 20;
        window.balance = 50;
        TXSDJZ *d = dialog();
        d->payFor(PaymentTargets::BackOfficeTag, QStringLiteral("20.00"));
        QVERIFY(QTest::qWaitForWindowExposed(d));
        d->choiceButton(SalePayment::Choice(choice))->click();
        QLineEdit *part = d->amountBox(SalePayment::Box(box));
        type(part, typed);
        QCOMPARE(d->changeBox()->text(), changeShown);
        d->okButton()->setFocus();
        QCOMPARE(part->text(), boxShown);
        d->okButton()->click();
        QVERIFY(responder.messages().isEmpty());
        QCOMPARE(window.written.size(), 1);
        const PaymentFigures &p = window.written.first();
        QCOMPARE(QList<double>({p.cash, p.storedValue, p.card, p.voucher, p.change, p.debt}), written);
        QCOMPARE(window.approvals, 1);
    }

    // A caller that moved on to another document is refused; nothing is written.
    void staleCaller()
    {
        ScriptedResponder responder;
        SaleWindow window(PaymentTargets::BackOfficeTag);
        TXSDJZ *d = dialog();
        d->payFor(PaymentTargets::BackOfficeTag, QStringLiteral("35.50"));
        window.number = QStringLiteral("2026031485300002");
        d->okButton()->click();
        QCOMPARE(responder.texts(), QStringList{SalePayment::CallerChangedText});
        QVERIFY(window.written.isEmpty());
        QVERIFY(d->isVisible());
    }

    void display_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QByteArray>("shown");
        QTest::addColumn<int>("baud");
        const QByteArray diy = hex("1b5141") + "35.50" + hex("0d1b7332") + hex("1b5141") + "5.00" + hex("0d1b7333")
                               + hex("1b5141") + "50.00" + hex("0d1b7333") + hex("1b5141") + "50.00" + hex("0d1b7333")
                               + hex("1b5141") + "14.50" + hex("0d1b7334");
        const QByteArray lanpos = hex("1b0c1b7302011b0c1b7305001b5141") + "35.50" + hex("0d") + hex("1b5141") + "5.00"
                                  + hex("0d") + hex("1b5141") + "50.00" + hex("0d") + hex("1b5141") + "50.00" + hex("0d")
                                  + hex("1b0c1b7305011b0c1b7302001b5141") + "14.50" + hex("0d");
        QTest::newRow("DIY PD-LED8") << PoleDisplay::DiyPdLed8 << diy << 2400;
        QTest::newRow("LANPOS IC-851") << PoleDisplay::LanposIc851 << lanpos << 9600;
    }
    // The display while the cashier pays: the due 100 ms after showing, each cash amount typed,
    // the formatted cash and the change on leaving the box. Closing releases the port.
    void display()
    {
        QFETCH(QString, model);
        QFETCH(QByteArray, shown);
        QFETCH(int, baud);
        ScriptedResponder responder;
        useDisplay(model, m_pty.device());
        SaleWindow window(PaymentTargets::BackOfficeTag);
        TXSDJZ *d = dialog();
        waitForDue(d); // the display's first "0.00", sent after creation
        const QByteArray initial = model == PoleDisplay::LanposIc851
                                       ? hex("1b0c1b7302011b0c1b7305001b5141") + "0.00" + hex("0d")
                                       : QByteArray();
        QCOMPARE(m_pty.readPeer(initial.size(), 300), initial); // DIY: its port is not open yet

        d->payFor(PaymentTargets::BackOfficeTag, QStringLiteral("35.50"));
        QCOMPARE(m_pty.deviceBaud(), 2400);
        waitForDue(d);
        type(d->amountBox(SalePayment::Cash), QStringLiteral("50"));
        QTest::keyClick(d->amountBox(SalePayment::Cash), Qt::Key_Tab);
        QCOMPARE(m_pty.readPeer(shown.size()), shown);
        QCOMPARE(m_pty.deviceBaud(), baud);
        QVERIFY(responder.messages().isEmpty());

        d->exitButton()->click();
        ComPort other;
        QVERIFY2(other.com_init(2, 2400), qPrintable(other.errorString()));
    }

    // A display port that does not open: the message, and the payment goes on, with the amount
    // due in the cash box selected so that the cash typed replaces it.
    void displayPortThatDoesNotOpen()
    {
        ScriptedResponder responder;
        useDisplay(PoleDisplay::DiyPdLed8, m_home->file(QStringLiteral("ttyNone")));
        SaleWindow window(PaymentTargets::BackOfficeTag);
        TXSDJZ *d = dialog();
        d->payFor(PaymentTargets::BackOfficeTag, QStringLiteral("35.50"));
        QCOMPARE(responder.texts(), QStringList{QStringLiteral("串口打开失败，请检查是否有别的程序占用！")});
        QApplication::setActiveWindow(d);
        QVERIFY(QTest::qWaitForWindowActive(d));
        QLineEdit *cash = d->amountBox(SalePayment::Cash);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(cash));
        QTRY_COMPARE(cash->selectedText(), QStringLiteral("35.50"));
        QTest::keyClicks(cash, QStringLiteral("40"));
        QCOMPARE(d->changeBox()->text(), QStringLiteral("4.50"));
        QTest::keyClick(cash, Qt::Key_F5);
        QCOMPARE(window.approvals, 1);
        QCOMPARE(window.written.value(0).cash, 40.0);
        QCOMPARE(responder.messages().size(), 1);
    }
};

QTEST_MAIN(TestTxsdjz)
#include "tst_txsdjz.moc"
