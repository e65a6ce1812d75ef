#pragma once

#include "ui/documents/salewindow.h"

class QPlainTextEdit;
class QPushButton;

// The sales document "销售出库单" (Txsd, instance xsd) of the back office: the customer with its
// lookup, chooser, price level and balances, goods by barcode, code, pinyin or scale label, the
// line grid, the amount due and the points. The rules are SalesDocument's. Checkout hands the
// document to the payment dialog as its caller "THT"; the drawer is the administrator's.
class Txsd : public SaleWindow
{
    Q_OBJECT
public:
    explicit Txsd(TDM_CS &dm, QWidget *parent = nullptr);

    QPushButton *printSettingsButton() const { return m_printSettings; }

    void saveDocument() override;

protected:
    bool pickCustomer(const QString &typed, QString &picked) override;
    bool openCustomerChooser() override;
    void showOwnHeader() override;
    void emptyQuickEntry() override;
    void showEvent(QShowEvent *event) override;

private:
    void applyRights();

    QLineEdit *m_time;
    QPlainTextEdit *m_remark;
    QPushButton *m_printSettings;
    bool m_activationHooked = false;
};
