#pragma once

#include "core/choosertargets.h"
#include "rules/sales/salesreturn.h"
#include "ui/documents/goodsdocumentform.h"

class QComboBox;
class QDateEdit;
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
class ReturnWindow : public GoodsDocumentForm, public CustomerChooserTarget
{
    Q_OBJECT
public:
    SalesReturn &document() const { return *m_return; }

    QLineEdit *customerCodeBox() const { return m_code; }
    QPushButton *customerButton() const { return m_customerButton; }
    QLineEdit *customerNameBox() const { return m_name; }
    QComboBox *priceLevelBox() const { return m_level; }
    QLineEdit *refundBox() const { return m_refund; }
    QLineEdit *amountDueBox() const { return m_amountDue; }
    QLineEdit *debtBox() const { return m_debt; }
    QLineEdit *pointsBox() const { return m_points; }

    void printDocument() override;

    // The code box's customer, by a search in code, card number, name, pinyin and phone, or
    // `exact`ly by code.
    void lookupCustomer(bool exact);
    // The customer chooser "..." and F2.
    void chooseCustomer();
    // F6: the cash drawer.
    void openDrawer();

    // CustomerChooserTarget.
    void setCustomerCode(const QString &code) override;
    void setCustomerName(const QString &name) override;

protected:
    ReturnWindow(SalesReturn *salesReturn, const QVector<GridColumn> &columns, ReturnWindowPolicy policy, TDM_CS &dm,
                 QWidget *parent);

    // The customer's boxes in a row: code, "...", name, price level.
    QHBoxLayout *customerRow();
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

    // The price columns by the employee row as it is now.
    void applyPriceRight();
    void chooseGoods();

    const ReturnWindowPolicy m_policy;
    TDM_CS &m_dm;
    SalesReturn *m_return;
    QDateEdit *m_date;
    QLineEdit *m_code;
    QPushButton *m_customerButton;
    QLineEdit *m_name;
    QComboBox *m_level;
    QLineEdit *m_maker;
    QPlainTextEdit *m_remark;
    QLineEdit *m_refund;
    QLineEdit *m_amountDue;
    QLineEdit *m_debt;
    QLineEdit *m_points;

private:
    // Whether the chooser shown last wrote a customer.
    bool m_customerPicked = false;
    TargetRegistration<CustomerChooserTarget> m_customerTag;
    TargetRegistration<GoodsLineTarget> m_goodsTag;
};
