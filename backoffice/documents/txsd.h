#pragma once

#include "core/choosertargets.h"
#include "rules/sales/payment.h"
#include "rules/sales/salesdocument.h"
#include "ui/documents/goodsdocumentform.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDM_CS;

// The sales document "销售出库单" (Txsd, instance xsd) of the back office: the customer with its
// lookup, chooser, price level and balances, goods by barcode, code, pinyin or scale label, the
// line grid, the amount due and the points. The rules are SalesDocument's. Checkout hands the
// document to the payment dialog as its caller "THT".
class Txsd : public GoodsDocumentForm, public CustomerChooserTarget, public AddedMemberTarget, public PaymentTarget
{
    Q_OBJECT
public:
    explicit Txsd(TDM_CS &dm, QWidget *parent = nullptr);

    SalesDocument &document() const { return *m_document; }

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
    QPushButton *printSettingsButton() const { return m_printSettings; }

    void newDocument() override;
    void saveDocument() override;
    void printDocument() override;

    // LookupSalesCustomer: the code box's customer, by a search in code, card number, name,
    // pinyin and phone, or `exact`ly by code.
    void lookupCustomer(bool exact);
    // The customer chooser "..." and F2.
    void chooseCustomer();
    // "添加新客户": the add-member dialog for "TXSD".
    void addCustomer();
    // "结　账 (/或F5)": saves, then the payment dialog for "THT" with the amount due.
    bool checkout();
    // F6: the cash drawer, for the administrator only.
    void openDrawer();
    // PrintXP: the shown document as a raw receipt on the receipt printer, laid out by
    // PrintFormat/xpjlt.piv. False, with the reason shown, when it could not be printed.
    bool printReceipt();

    // CustomerChooserTarget ("TXSD").
    void setCustomerCode(const QString &code) override;
    void setCustomerName(const QString &name) override;
    // AddedMemberTarget ("TXSD"): the new member's code into the code box, looked up exactly.
    void takeNewMember(const QString &code) override;

    // PaymentTarget ("THT"): the document shown, the balance box, the hidden payment fields and
    // the hidden approve button.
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
    void applyRights();
    void showNameBoxState();
    void showCustomerInfo();
    void chooseStockGoods();
    bool checkoutAvailable() const;

    TDM_CS &m_dm;
    SalesDocument *m_document;
    QDateEdit *m_date;
    QLineEdit *m_time;
    QLineEdit *m_code;
    QPushButton *m_customerButton;
    QLineEdit *m_name;
    QComboBox *m_level;
    QPushButton *m_addCustomer;
    QLineEdit *m_maker;
    QPlainTextEdit *m_remark;
    QLineEdit *m_balance;
    QLineEdit *m_debt;
    QLineEdit *m_amountDue;
    QLineEdit *m_points;
    QPushButton *m_double;
    QPushButton *m_halve;
    QPushButton *m_checkout;
    QPushButton *m_printSettings;
    TargetRegistration<CustomerChooserTarget> m_customerTag;
    TargetRegistration<AddedMemberTarget> m_memberTag;
    TargetRegistration<GoodsLineTarget> m_goodsTag;
    TargetRegistration<PaymentTarget> m_paymentTag;
    bool m_activationHooked = false;
};
