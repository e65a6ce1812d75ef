/*
 * Declares the recharge form. It is a DocumentForm over a RechargeDocument and also a
 * CustomerChooserTarget, so the customer chooser can push a code, name, balance and points into
 * it. The public accessors expose each box and button, so other code can reach them without going
 * through the form's layout. The constructor builds every widget, registers the chooser target,
 * and shows the current record.
 */
#pragma once

#include "core/choosertargets.h"
#include "core/ui/datebox.h"
#include "rules/members/rechargedocument.h"
#include "ui/documents/documentform.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDM_CS;

// The stored-value recharge "客户充值单" (TCZD).
class TCZD : public DocumentForm, public CustomerChooserTarget
{
    Q_OBJECT
public:
    explicit TCZD(TDM_CS &dm, QWidget *parent = nullptr);

    // Returns the same object as the base's record(), typed as a RechargeDocument.
    RechargeDocument &document() const { return *m_document; }
    QDateEdit *dateBox() const { return m_date; }
    QLineEdit *memberCodeBox() const { return m_code; }
    QPushButton *memberButton() const { return m_codeButton; }
    QLineEdit *memberNameBox() const { return m_name; }
    QLineEdit *balanceBox() const { return m_balance; }
    QLineEdit *pointsBox() const { return m_points; }
    QLineEdit *amountBox() const { return m_amount; }
    QLineEdit *giftBox() const { return m_gift; }
    QLineEdit *totalBox() const { return m_total; }
    QLineEdit *giftPointsBox() const { return m_giftPoints; }
    QPlainTextEdit *remarkBox() const { return m_remark; }
    QPushButton *approveButton() const { return m_approve; }
    QPushButton *cancelApprovalButton() const { return m_cancel; }

    void approve();
    void cancelApproval();
    void chooseMember();
    void printDocument() override;

    // CustomerChooserTarget ("TCZD")
    void setCustomerCode(const QString &code) override;
    void setCustomerName(const QString &name) override;
    void setCustomerBalance(double balance) override;
    void setCustomerPoints(double points) override;

protected:
    void showRecord() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Returns true unconditionally.
    bool opensStockDetail() const override { return true; }
    void closeEvent(QCloseEvent *event) override;

private:
    void showRechargeState();
    void showTotal();
    void leaveMemberCode();

    RechargeDocument *m_document;
    DateBox *m_date;
    QLineEdit *m_code;
    QPushButton *m_codeButton;
    QLineEdit *m_name;
    QLineEdit *m_balance;
    QLineEdit *m_points;
    QLineEdit *m_amount;
    QLineEdit *m_gift;
    QLineEdit *m_total;
    QLineEdit *m_giftPoints;
    QPlainTextEdit *m_remark;
    QPushButton *m_approve;
    QPushButton *m_cancel;
    // Holds the chooser registration made in the constructor under the "TCZD" key.
    TargetRegistration<CustomerChooserTarget> m_customerTarget;
};
