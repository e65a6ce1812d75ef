#pragma once

#include "core/choosertargets.h"
#include "rules/sales/countersale.h"
#include "rules/sales/payment.h"
#include "ui/documents/goodsdocumentform.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class TDM_CS;

// The front counter's sale screen "前台销售" (TPOSxsd, instance POSxsd): a top-level window of the
// launcher, driven from the keyboard. Goods by barcode, code or pinyin initials, the customer
// with its price level and balances, the amount due and the points; the rules are CounterSale's.
class TPOSxsd : public GoodsDocumentForm,
                public CustomerChooserTarget,
                public AddedMemberTarget,
                public PaymentTarget
{
    Q_OBJECT
public:
    explicit TPOSxsd(TDM_CS &dm, QWidget *parent = nullptr);

    CounterSale &document() const { return *m_document; }

    QLineEdit *customerCodeBox() const { return m_code; }
    QPushButton *customerButton() const { return m_customerButton; }
    QLineEdit *customerNameBox() const { return m_name; }
    QComboBox *priceLevelBox() const { return m_level; }
    QPushButton *addCustomerButton() const { return m_addCustomer; }
    QLineEdit *balanceBox() const { return m_balance; }
    QLineEdit *debtBox() const { return m_debt; }
    QLineEdit *amountDueBox() const { return m_amountDue; }
    QLineEdit *pointsBox() const { return m_points; }
    QPushButton *doublePointsButton() const { return m_double; }
    QPushButton *halvePointsButton() const { return m_halve; }
    QPushButton *checkoutButton() const { return m_checkout; }
    QPushButton *suspendButton() const { return m_suspend; }
    QPushButton *recallButton() const { return m_recall; }
    QPushButton *daySalesButton() const { return m_daySales; }
    QPushButton *dayLinesButton() const { return m_dayLines; }

    // The launcher's one-shot timer: "新增" once, right after the screen is shown.
    void startNewBillTimer();

    void newDocument() override;
    void saveDocument() override;
    void printDocument() override;
    void designDocument() override;

    // LookupPosCustomer: the code box's customer, by a search in code, card number, name,
    // pinyin and phone, or `exact`ly by code.
    void lookupCustomer(bool exact);
    // The chooser "..." and F2.
    void chooseCustomer();
    // "添加新客户": the add-member dialog for "TXSDPOS".
    void addCustomer();
    // "结　账 (/或F5)": checks, saves, then the payment dialog, without a caller tag, with the
    // amount due.
    bool checkout();
    // PrintXP: the bill as a raw receipt; false, with the reason shown, when not printed.
    bool printReceipt();
    // F6: the cash drawer, for every user.
    void openDrawer();

    // CustomerChooserTarget ("TPOSXSD").
    void setCustomerCode(const QString &code) override;
    void setCustomerName(const QString &name) override;
    // AddedMemberTarget ("TXSDPOS").
    void takeNewMember(const QString &code) override;
    // PaymentTarget (no tag): the bill shown, the balance box, the hidden payment fields and the
    // hidden approve button.
    QString paymentDocumentNumber() const override;
    bool paymentDocumentApproved() const override;
    double paymentDocumentTotal() const override;
    double paymentCustomerBalance() const override;
    void writePayment(const PaymentFigures &payment) override;
    void approvePayment() override;

protected:
    void showHeader() override;
    void showApprovalState(bool approved) override;
    void afterApprovalSteps(bool approved) override;
    void emptyQuickEntry() override;
    void showQuickChooser(const QString &text, const QVector<QSqlRecord> &matches) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool billComplete();
    void applyRights();
    void applyPriceRight();
    void showCustomerInfo();
    void showNameBoxState();
    void chooseStockGoods();
    bool checkoutAvailable() const;

    TDM_CS &m_dm;
    CounterSale *m_document;
    QTimer *m_newBillTimer;
    QDateEdit *m_date;
    QLineEdit *m_code;
    QPushButton *m_customerButton;
    QLineEdit *m_name;
    QComboBox *m_level;
    QPushButton *m_addCustomer;
    QPushButton *m_daySales;
    QPushButton *m_dayLines;
    QLineEdit *m_maker;
    QPlainTextEdit *m_remark;
    QLineEdit *m_balance;
    QLineEdit *m_debt;
    QLineEdit *m_amountDue;
    QLineEdit *m_points;
    QPushButton *m_double;
    QPushButton *m_halve;
    QPushButton *m_checkout;
    QPushButton *m_suspend;
    QPushButton *m_recall;
    TargetRegistration<CustomerChooserTarget> m_customerTag;
    TargetRegistration<AddedMemberTarget> m_memberTag;
    TargetRegistration<GoodsLineTarget> m_goodsTag;
    TargetRegistration<PaymentTarget> m_paymentTag;
};
