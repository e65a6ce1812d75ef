#pragma once

#include "ui/documents/returnwindow.h"

class QLineEdit;
class QPushButton;

// The sales return "销售退货单" (Txtd, instance xtd) of the back office: goods taken back from a
// customer, typed or copied from an approved sale by its number, the refund typed into "实付：".
// Approved with "审核通过" or F5, cancelled with "取消审核". The rules are SalesReturn's.
class Txtd : public ReturnWindow
{
    Q_OBJECT
public:
    explicit Txtd(TDM_CS &dm, QWidget *parent = nullptr);

    QLineEdit *saleNumberBox() const { return m_saleNumber; }
    QPushButton *copyButton() const { return m_copy; }

    // "确 定": the lines of the sale in "销售出库单单号：".
    void copyFromSale();

protected:
    bool showCustomerChooser(const QString &typed) override;
    void showApprovalState(bool approved) override;
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *m_saleNumber;
    QPushButton *m_copy;
    bool m_activationHooked = false;
};
