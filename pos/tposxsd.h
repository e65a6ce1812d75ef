#pragma once

#include "pos/tbbposxsd.h"
#include "rules/sales/countersale.h"
#include "ui/documents/salewindow.h"

#include <QPointer>

class QPlainTextEdit;
class QPushButton;
class QTimer;

// The front counter's sale screen "前台销售" (TPOSxsd, instance POSxsd): a top-level window of the
// launcher, driven from the keyboard. Goods by barcode, code or pinyin initials, the customer
// with its price level and balances, the amount due and the points; the rules are CounterSale's.
// Checkout checks the bill first and calls the payment dialog without a caller tag; the drawer
// opens for every user and every approval starts a new bill.
class TPOSxsd : public SaleWindow
{
    Q_OBJECT
public:
    explicit TPOSxsd(TDM_CS &dm, QWidget *parent = nullptr);

    CounterSale &document() const { return static_cast<CounterSale &>(SaleWindow::document()); }

    QPushButton *suspendButton() const { return m_suspend; }
    QPushButton *recallButton() const { return m_recall; }
    QPushButton *daySalesButton() const { return m_daySales; }
    QPushButton *dayLinesButton() const { return m_dayLines; }
    // The day's queries while open, else null.
    PosDayQuery *daySalesWindow() const { return m_daySalesWindow; }
    PosDayQuery *dayLinesWindow() const { return m_dayLinesWindow; }

    // The launcher's one-shot timer: "新增" once, right after the screen is shown.
    void startNewBillTimer();

    // "新增" and F1 ask first when the bill holds lines not saved.
    void newDocument() override;
    void saveDocument() override;
    void designDocument() override;

    // "挂    单   [&G]": the bill saved as it is, unapproved, and a new bill started.
    void suspendBill();
    // "提    单   [&T]": today's unapproved bills of every till, one double-click loads.
    void recallBill();
    // "本日销售单查询" and "本日销售明细查询".
    void showDaySales();
    void showDayLines();

protected:
    bool pickCustomer(const QString &typed, QString &picked) override;
    bool openCustomerChooser() override;
    bool readyForCheckout() override;
    void emptyQuickEntry() override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool billComplete();

    QTimer *m_newBillTimer;
    QPushButton *m_daySales;
    QPushButton *m_dayLines;
    QPlainTextEdit *m_remark;
    QPushButton *m_suspend;
    QPushButton *m_recall;
    QPointer<PosDayQuery> m_daySalesWindow;
    QPointer<PosDayQuery> m_dayLinesWindow;
};
