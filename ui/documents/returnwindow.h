#pragma once

#include "core/choosertargets.h"
#include "rules/sales/salesreturn.h"
#include "ui/documents/customerdocumentform.h"

class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDM_CS;

// What a return window of its own program does differently from the other one.
struct ReturnWindowPolicy
{
    QString customerTag; // the customer chooser's caller
    QString goodsTag;    // the goods choosers' caller
    // The drawer key F6 for the administrator only.
    bool drawerForAdministratorOnly = false;
    // A new return after an approval when [xsd] zdkd is on.
    bool newAfterApprovalSetting = false;
};

// The sales return windows of the back office and of the front counter: the customer with its
// lookup, chooser and price level, goods from the goods master, the refund typed into "实付：",
// the amount due, the part not refunded and the points. The rules are SalesReturn's; the derived
// window lays the boxes out and keeps its own keys.
class ReturnWindow : public CustomerDocumentForm
{
    Q_OBJECT
public:
    SalesReturn &document() const { return *m_return; }

    QLineEdit *refundBox() const { return m_refund; }
    QLineEdit *amountDueBox() const { return m_amountDue; }
    QLineEdit *debtBox() const { return m_debt; }
    QLineEdit *pointsBox() const { return m_points; }

    void printDocument() override;

    // The customer chooser "..." and F2.
    void chooseCustomer() override;

    // CustomerChooserTarget.
    void setCustomerCode(const QString &code) override;

protected:
    ReturnWindow(SalesReturn *salesReturn, const QVector<GridColumn> &columns, ReturnWindowPolicy policy, TDM_CS &dm,
                 QWidget *parent);

    // The footer boxes "实付：", "应收：", "未结：", "本单积分:" before the approval buttons.
    void addFooterBoxes();
    // After the derived window's layout: the shared keys and the navigator.
    void finishReturnWindow(const QStringList &keyHints);

    // The customer chooser of the window's program with `typed` in its search box; false when
    // there is none.
    virtual bool showCustomerChooser(const QString &typed) = 0;

    void showHeader() override;
    void showApprovalState(bool approved) override;
    void afterApprovalSteps(bool approved) override;
    void showQuickChooser(const QString &text, const QVector<QSqlRecord> &matches) override;
    void emptyQuickEntry() override;
    bool printStopsOnFailedSave() const override { return true; }
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool pickOneCustomer(const QString &typed, QString &picked) override;
    void showLookedUpCustomer() override { showRecord(); }

    void chooseGoods();

    const ReturnWindowPolicy m_policy;
    SalesReturn *m_return;
    QPlainTextEdit *m_remark;
    QLineEdit *m_refund;
    QLineEdit *m_amountDue;
    QLineEdit *m_debt;
    QLineEdit *m_points;

private:
    // Whether the chooser shown last wrote a customer.
    bool m_customerPicked = false;
};
