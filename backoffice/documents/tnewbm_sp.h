#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class TDM_CS;

// The quick new goods window "快速添加新商品窗口", one per run, shown modally by the purchase
// receipt's "快速添加新商品": a category proposes the next code, "添加并退出" writes the goods and
// accepts (the receipt then searches addedCode()), "清空退出" empties every box and rejects.
// Closed by its title bar it keeps what was typed for the next time.
class TNEWBM_SP : public QDialog
{
    Q_OBJECT
public:
    explicit TNEWBM_SP(TDM_CS &dm, QWidget *parent = nullptr);
    ~TNEWBM_SP() override;

    // The run's instance, made on first use; current() is null until one was made.
    static TNEWBM_SP *instance(TDM_CS &dm);
    static TNEWBM_SP *current();

    // The code of the goods the last "添加并退出" wrote.
    QString addedCode() const { return m_added; }

    QComboBox *categoryList() const { return m_category; }
    QLineEdit *categoryCodeBox() const { return m_categoryCode; }
    QLineEdit *codeBox() const { return m_code; }
    QLineEdit *nameBox() const { return m_name; }
    QLineEdit *purchasePriceBox() const { return m_cost; }
    QLineEdit *retailPriceBox() const { return m_price; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *clearButton() const { return m_clear; }

    // Choosing a category name in the list.
    void chooseCategory(const QString &name);
    void addAndClose();
    void clearAndClose();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillCategories();
    void clearEntries();

    TDM_CS &m_dm;
    QComboBox *m_category;
    QLineEdit *m_categoryCode;
    QLineEdit *m_code;
    QLineEdit *m_name;
    QLineEdit *m_cost;
    QLineEdit *m_price;
    QLineEdit *m_barcode;
    QLineEdit *m_model;
    QLineEdit *m_unit;
    QLineEdit *m_attributes;
    QLineEdit *m_remark;
    QPushButton *m_add;
    QPushButton *m_clear;
    QString m_pointsRule;
    QString m_added;
};
