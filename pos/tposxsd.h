#pragma once

#include "rules/sales/countersale.h"
#include "ui/documents/salewindow.h"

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

    // The launcher's one-shot timer: "新增" once, right after the screen is shown.
    void startNewBillTimer();

    void saveDocument() override;
    void designDocument() override;

protected:
    bool pickCustomer(const QString &typed, QString &picked) override;
    bool openCustomerChooser() override;
    bool readyForCheckout() override;
    void emptyQuickEntry() override;
    void showEvent(QShowEvent *event) override;

private:
    bool billComplete();

    QTimer *m_newBillTimer;
    QPushButton *m_daySales;
    QPushButton *m_dayLines;
    QPlainTextEdit *m_remark;
    QPushButton *m_suspend;
    QPushButton *m_recall;
};
