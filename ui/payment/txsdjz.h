#pragma once

#include "core/poledisplay.h"
#include "rules/sales/payment.h"

#include <QDialog>

#include <array>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QRegularExpressionValidator;
class QTimer;
class TDM_CS;

// The payment dialog "付款" (TXSDJZ, instance XSDJZ), one per program, shown without waiting:
// the amount due, the five amount boxes and the choice of how to pay, the change, and OK, which
// writes the payment into the caller and has the caller approve it (SalePayment holds the
// rules). While it is shown it drives the customer pole display. Closing only hides it.
class TXSDJZ : public QDialog
{
    Q_OBJECT
public:
    explicit TXSDJZ(TDM_CS &dm, QWidget *parent = nullptr);
    ~TXSDJZ() override;

    // Makes the run's instance XSDJZ, owned by `owner`.
    static TXSDJZ *create(TDM_CS &dm, QWidget *owner);

    // The caller's side: PaymentCaller := tag, the dialog shown without waiting, then the due
    // label and the cash box take the amount due text.
    void payFor(const QString &tag, const QString &due);

    // "确　定 (/或F5)": refused with a message and the dialog stays, or written, approved and
    // closed.
    void confirm();
    // Sends an amount to the pole display: kind 2 due, 3 cash received, 4 change.
    void ShowGX(int kind, double amount);

    SalePayment &payment() { return m_payment; }
    QLabel *dueLabel() const { return m_due; }
    QLineEdit *amountBox(SalePayment::Box box) const { return m_boxes[box]; }
    QLineEdit *changeBox() const { return m_change; }
    QRadioButton *choiceButton(SalePayment::Choice choice) const;
    QPushButton *okButton() const { return m_ok; }
    QPushButton *exitButton() const { return m_exit; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The texts, the locked boxes and the choice as the rules hold them.
    void showPayment();
    void sendDue();

    SalePayment m_payment;
    PoleDisplay m_display;
    QTimer *m_timer;
    QLabel *m_due;
    std::array<QLineEdit *, SalePayment::BoxCount> m_boxes{};
    QLineEdit *m_change;
    QButtonGroup *m_choices;
    QPushButton *m_ok;
    QPushButton *m_exit;
    // Digits and the point, with a leading minus only while the amount due is negative.
    QRegularExpressionValidator *m_amounts;
};

// The run's payment dialog; null until start-up or the first checkout made it.
extern TXSDJZ *XSDJZ;
