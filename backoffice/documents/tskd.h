#pragma once

#include "core/choosertargets.h"
#include "core/ui/datebox.h"
#include "rules/settlements/settlementdocument.h"
#include "ui/documents/goodsdocumentform.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDM_CS;

// The customer receipt "收款单" (Tskd) and the supplier payment "付款单" (Tfkd): one window over
// SettlementDocument. The partner's code box, its chooser and the open documents it loads; the
// lines' 本次收款 / 本次付款 and remark are the only cells typed.
class TSettlementForm : public GoodsDocumentForm
{
    Q_OBJECT
public:
    TSettlementForm(TDM_CS &dm, SettlementDocument::Side side, QWidget *parent = nullptr);

    SettlementDocument &document() const { return *m_document; }
    QDateEdit *dateBox() const { return m_date; }
    QLineEdit *makerBox() const { return m_maker; }
    QPlainTextEdit *remarkBox() const { return m_remark; }
    QLineEdit *partnerCodeBox() const { return m_code; }
    QPushButton *partnerButton() const { return m_partnerButton; }
    QLineEdit *partnerNameBox() const { return m_name; }
    QLineEdit *paidBox() const { return m_paid; }

    // "..." beside the code box.
    virtual void choosePartner() = 0;
    // "新增": the code box takes the focus.
    void newDocument() override;
    void printDocument() override;

protected:
    void showHeader() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool stepsNumber() const override { return false; }
    // The print's first check: the receipt asks for the name, the payment for code and name.
    virtual QString printProblem() const = 0;

    SettlementDocument *m_document;
    DateBox *m_date;
    QLineEdit *m_maker;
    QPlainTextEdit *m_remark;
    QLineEdit *m_code;
    QPushButton *m_partnerButton;
    QLineEdit *m_name;
    QLineEdit *m_paid;

private:
    void leaveCode();
    bool m_lookingUp = false;
};

// "收款单": the customer's sales and sales returns, paid in money or from stored value.
class Tskd : public TSettlementForm, public CustomerChooserTarget
{
    Q_OBJECT
public:
    explicit Tskd(TDM_CS &dm, QWidget *parent = nullptr);

    QLineEdit *balanceBox() const { return m_balance; }
    QLineEdit *storedValueBox() const { return m_storedValue; }
    QCheckBox *storedValueCheck() const { return m_useStoredValue; }

    void choosePartner() override;

    // CustomerChooserTarget ("TSKD")
    void setCustomerCode(const QString &code) override;
    void setCustomerName(const QString &name) override;
    void setCustomerBalance(double balance) override;

protected:
    void showHeader() override;
    void showApprovalState(bool approved) override;
    void afterApprovalSteps(bool approved) override;
    QString printProblem() const override;

private:
    QLineEdit *m_balance;
    QLineEdit *m_storedValue;
    QCheckBox *m_useStoredValue;
    TargetRegistration<CustomerChooserTarget> m_target;
};

// "付款单": the supplier's purchase receipts and returns.
class Tfkd : public TSettlementForm, public SupplierChooserTarget
{
    Q_OBJECT
public:
    explicit Tfkd(TDM_CS &dm, QWidget *parent = nullptr);

    void choosePartner() override;

    // SupplierChooserTarget ("TFKD")
    void setSupplierCode(const QString &code) override;
    void setSupplierName(const QString &name) override;

protected:
    QString printProblem() const override;

private:
    TargetRegistration<SupplierChooserTarget> m_target;
};
