#pragma once

#include "core/choosertargets.h"
#include "core/ui/datebox.h"
#include "rules/sales/salesdocument.h"
#include "ui/documents/goodsdocumentform.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class TDM_CS;

// What the sale and the return windows share: the tool bar, the date, the customer's code with
// its lookup and chooser "...", name and price level, the maker, the price right and the cash
// drawer. How several matching customers are narrowed to one is the derived window's.
class CustomerDocumentForm : public GoodsDocumentForm, public CustomerChooserTarget
{
    Q_OBJECT
public:
    DateBox *dateBox() const { return m_date; }
    QLineEdit *customerCodeBox() const { return m_code; }
    QPushButton *customerButton() const { return m_customerButton; }
    QLineEdit *customerNameBox() const { return m_name; }
    QComboBox *priceLevelBox() const { return m_level; }

    // The code box's customer, by a search in code, card number, name, pinyin and phone, or
    // `exact`ly by code.
    void lookupCustomer(bool exact);
    // The customer chooser "..." and F2.
    virtual void chooseCustomer() = 0;
    // F6: the cash drawer.
    void openDrawer();

    // CustomerChooserTarget.
    void setCustomerCode(const QString &code) override;
    void setCustomerName(const QString &name) override;

protected:
    CustomerDocumentForm(SalesDocument *document, const QVector<GridColumn> &columns, const QString &customerTag,
                         const QString &goodsTag, bool drawerForAdministratorOnly, TDM_CS &dm, QWidget *parent);

    // One customer out of several matching `typed`: true with its code in `picked`, false when
    // none was picked.
    virtual bool pickOneCustomer(const QString &typed, QString &picked) = 0;
    // The window after the lookup changed the customer.
    virtual void showLookedUpCustomer() { showHeader(); }

    // The customer's boxes in a row: code, "...", name, price level.
    QHBoxLayout *customerRow();
    // The date, customer and maker boxes from the document, their signals blocked.
    void showCustomerBoxes();
    // The points box: numbers only, typed into "JF".
    void bindPointsBox(QLineEdit *box);
    void showPoints(QLineEdit *box) const;
    // The row of key hints below the window.
    void addKeyHints(const QStringList &texts);
    // The price columns by the employee row as it is now.
    void applyPriceRight();

    bool eventFilter(QObject *watched, QEvent *event) override;
    // The customer's code or name, or the entry box when there are no lines.
    void focusRefusedBox() override;

    // Setting the same text again would move the cursor of a box being typed in.
    static void showText(QLineEdit *box, const QString &text);
    static QLabel *hintLabel(const QString &text, QWidget *parent);

    TDM_CS &m_dm;
    DateBox *m_date;
    QLineEdit *m_code;
    QPushButton *m_customerButton;
    QLineEdit *m_name;
    QComboBox *m_level;
    QLineEdit *m_maker;

private:
    SalesDocument *m_document;
    const bool m_drawerForAdministratorOnly;
    TargetRegistration<CustomerChooserTarget> m_customerTag;
    TargetRegistration<GoodsLineTarget> m_goodsTag;
};
