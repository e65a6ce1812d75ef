/*
 * Declares the money form shared by both kinds, plus two thin subclasses that fix the kind and set
 * the object name. The kind chosen at construction decides the chooser tag, the item kind asked
 * for and the print design code. The public accessors expose the document and each editing widget.
 */
#pragma once

#include "core/ui/datebox.h"
#include "rules/documents/othermoneydocument.h"
#include "ui/documents/documentform.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDM_CS;

// Other income "其它收入单" (TSRD) and expense "费用支出单" (TZCD): one form, two kinds.
class TOtherMoneyForm : public DocumentForm
{
    Q_OBJECT
public:
    TOtherMoneyForm(TDM_CS &dm, OtherMoneyDocument::Kind kind, QWidget *parent = nullptr);
    ~TOtherMoneyForm() override;

    OtherMoneyDocument &document() const { return *m_document; }
    QDateEdit *dateBox() const { return m_date; }
    QLineEdit *itemBox() const { return m_item; }
    QPushButton *itemButton() const { return m_itemButton; }
    QLineEdit *amountBox() const { return m_amount; }
    QPlainTextEdit *remarkBox() const { return m_remark; }

    void printDocument() override;
    void designDocument() override;
    void chooseItem();

protected:
    void showRecord() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool opensStockDetail() const override { return true; }
    void closeEvent(QCloseEvent *event) override;

private:
    void showAmountColour();
    // Returns "srd" or "zcd" from the document's kind; the Txz_xm registration uses it as its key.
    QString tag() const;

    TDM_CS &m_dm;
    // Points at the document handed to DocumentForm; it is set once in the constructor.
    OtherMoneyDocument *m_document;
    DateBox *m_date;
    QLineEdit *m_item;
    QPushButton *m_itemButton;
    QLineEdit *m_amount;
    QPlainTextEdit *m_remark;
};

class TSRD : public TOtherMoneyForm
{
    Q_OBJECT
public:
    // Income kind: chooser tag "srd", item kind "F", design code "SRD".
    explicit TSRD(TDM_CS &dm, QWidget *parent = nullptr)
        : TOtherMoneyForm(dm, OtherMoneyDocument::Kind::Income, parent)
    {
        setObjectName(QStringLiteral("SRD"));
    }
};

class TZCD : public TOtherMoneyForm
{
    Q_OBJECT
public:
    // Expense kind: chooser tag "zcd", item kind "T", design code "ZCD".
    explicit TZCD(TDM_CS &dm, QWidget *parent = nullptr)
        : TOtherMoneyForm(dm, OtherMoneyDocument::Kind::Expense, parent)
    {
        setObjectName(QStringLiteral("ZCD"));
    }
};
