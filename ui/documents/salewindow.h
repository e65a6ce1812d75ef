#pragma once

#include "core/choosertargets.h"
#include "rules/sales/payment.h"
#include "rules/sales/salesdocument.h"
#include "ui/documents/customerdocumentform.h"

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class TDM_CS;

// What a sale window of its own program does differently from the other one.
struct SaleWindowPolicy
{
    QString customerTag; // the customer chooser's caller
    QString memberTag;   // the add-member dialog's caller
    QString goodsTag;    // the goods choosers' caller
    QString paymentTag;  // the payment dialog's caller
    // A new document after every approval, whatever [xsd] zdkd says.
    bool alwaysNewAfterApproval = false;
    // The drawer key F6 for the administrator only.
    bool drawerForAdministratorOnly = false;
    // Checkout only with an amount due shown.
    bool checkoutNeedsAmountDue = false;
    // The name box's colour shows whether it can be typed in.
    bool paintNameBox = false;
    // Taking an approval back turns the points buttons on again when there are points.
    bool pointsButtonsBackOnCancel = false;
};

// The sale windows of the back office and of the front counter: the customer with its lookup,
// chooser, price level and balances, the amount due and the points, checkout by "/" or F5, the
// payment dialog's target. The derived window lays the boxes out and keeps its own differences.
class SaleWindow : public CustomerDocumentForm, public AddedMemberTarget, public PaymentTarget
{
    Q_OBJECT
public:
    SalesDocument &document() const { return *m_sale; }

    QPushButton *addCustomerButton() const { return m_addCustomer; }
    QLineEdit *balanceBox() const { return m_balance; }
    QLineEdit *debtBox() const { return m_debt; }
    QLineEdit *amountDueBox() const { return m_amountDue; }
    QLineEdit *pointsBox() const { return m_points; }
    QPushButton *doublePointsButton() const { return m_double; }
    QPushButton *halvePointsButton() const { return m_halve; }
    QPushButton *checkoutButton() const { return m_checkout; }

    void newDocument() override;
    void printDocument() override;

    // The customer chooser "..." and F2.
    void chooseCustomer() override;
    // "添加新客户": the add-member dialog for the window's member tag.
    void addCustomer();
    // "结　账 (/或F5)": saves, then the payment dialog with the amount due.
    bool checkout();
    // PrintXP: the shown sale as a raw receipt; false, with the reason shown, when not printed.
    bool printReceipt();

    // AddedMemberTarget: the new member's code into the code box, looked up exactly.
    void takeNewMember(const QString &code) override;

    // PaymentTarget: the sale shown, the balance box, the hidden payment fields and the hidden
    // approve button.
    QString paymentDocumentNumber() const override;
    bool paymentDocumentApproved() const override;
    double paymentDocumentTotal() const override;
    double paymentCustomerBalance() const override;
    void writePayment(const PaymentFigures &payment) override;
    void approvePayment() override;

protected:
    SaleWindow(SalesDocument *sale, const QVector<GridColumn> &columns, SaleWindowPolicy policy, TDM_CS &dm,
               QWidget *parent);

    // After the derived window's layout: the key hints, the navigator, the shared keys, and "/"
    // as the checkout key on every child made so far.
    GridNavigator *finishSaleWindow();
    // The customer's boxes in a row: code, "...", name, price level, "添加新客户".
    QHBoxLayout *customerRow();

    // The chooser over the customers matching `typed`; false when there is none. `picked` is
    // the chosen code, empty when nothing was chosen.
    virtual bool pickCustomer(const QString &typed, QString &picked) = 0;
    // The chooser "..." for all customers; false when there is none.
    virtual bool openCustomerChooser() = 0;
    // The window's own checks before checkout saves.
    virtual bool readyForCheckout() { return true; }
    // The window's own header boxes, with their signals blocked by the caller if needed.
    virtual void showOwnHeader() {}

    void showHeader() override;
    void showApprovalState(bool approved) override;
    void afterApprovalSteps(bool approved) override;
    void showQuickChooser(const QString &text, const QVector<QSqlRecord> &matches) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool pickOneCustomer(const QString &typed, QString &picked) override;

    // Print and the number box by the rights read at login.
    void applyPrintAndNumberRights();
    void chooseStockGoods();
    bool checkoutAvailable() const;

    const SaleWindowPolicy m_policy;
    SalesDocument *m_sale;
    QPushButton *m_addCustomer;
    QLineEdit *m_balance;
    QLineEdit *m_debt;
    QLineEdit *m_amountDue;
    QLineEdit *m_points;
    QPushButton *m_double;
    QPushButton *m_halve;
    QPushButton *m_checkout;

private:
    void showNameBoxState();
    void showCustomerInfo();

    TargetRegistration<AddedMemberTarget> m_memberTag;
    TargetRegistration<PaymentTarget> m_paymentTag;
    // The context of the application-wide focus connection. As the last member it goes first,
    // before the widgets are torn down (which moves the focus), so no focus change reaches a
    // window whose destructor has run.
    QObject m_focusWatch;
};
