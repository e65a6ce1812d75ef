#pragma once

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDM_CS;

// The weighing-scale barcode layout ([CZ] of Default.ini): the prefix and where the goods code,
// weight, unit price and amount sit in a label's barcode. Its caption is "权限设置", as the
// shop's earlier system had it. Opening it loads the layout into the run as well; saving only
// writes the file.
class TBMDZC : public QWidget
{
    Q_OBJECT
public:
    explicit TBMDZC(TDM_CS &dm, QWidget *parent = nullptr);

    QLineEdit *prefixBox() const { return m_prefix; }
    QLineEdit *goodsCodeBox() const { return m_goodsCode; }
    QLineEdit *quantityBox() const { return m_quantity; }
    QLineEdit *unitPriceBox() const { return m_unitPrice; }
    QLineEdit *amountBox() const { return m_amount; }
    QPlainTextEdit *helpText() const { return m_help; }
    QPushButton *saveButton() const { return m_save; }

    // "保 存"; false when the file could not be written.
    bool save();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TDM_CS &m_dm;
    QLineEdit *m_prefix;
    QLineEdit *m_goodsCode;
    QLineEdit *m_quantity;
    QLineEdit *m_unitPrice;
    QLineEdit *m_amount;
    QPlainTextEdit *m_help;
    QPushButton *m_save;
    bool m_placed = false;
};
