/*
 * Declares the form for a redemption document, which is also a customer chooser target. A customer
 * chooser fills the member's code, name and points through the three setters. The accessors expose
 * the header boxes that show them, together with the date, total and remark boxes. The two
 * registration members keep the form listed with the customer and goods-line choosers.
 */
#pragma once

#include "core/choosertargets.h"
#include "core/ui/datebox.h"
#include "rules/members/redemptiondocument.h"
#include "ui/documents/goodsdocumentform.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDM_CS;

// The points redemption "兑换积分单" (TDXJFD).
class TDXJFD : public GoodsDocumentForm, public CustomerChooserTarget
{
    Q_OBJECT
public:
    explicit TDXJFD(TDM_CS &dm, QWidget *parent = nullptr);

    // Dereferences m_document without a check, so it relies on the constructor having set it.
    RedemptionDocument &document() const { return *m_document; }
    QDateEdit *dateBox() const { return m_date; }
    QLineEdit *memberCodeBox() const { return m_code; }
    QPushButton *memberButton() const { return m_codeButton; }
    QLineEdit *memberNameBox() const { return m_name; }
    QLineEdit *pointsBox() const { return m_points; }
    QLineEdit *totalBox() const { return m_total; }
    QPlainTextEdit *remarkBox() const { return m_remark; }

    void chooseMember();
    void chooseGoods();
    // "新增": the focus goes to the member code box.
    void newDocument() override;
    void printDocument() override;

    // CustomerChooserTarget ("TDXD")
    void setCustomerCode(const QString &code) override;
    void setCustomerName(const QString &name) override;
    void setCustomerPoints(double points) override;

protected:
    void showHeader() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Answers true to the base form's stock-detail question for this document type.
    bool opensStockDetail() const override { return true; }

private:
    void leaveMemberCode();

    RedemptionDocument *m_document;
    DateBox *m_date;
    QLineEdit *m_code;
    QPushButton *m_codeButton;
    QLineEdit *m_name;
    QLineEdit *m_points;
    QLineEdit *m_total;
    QPlainTextEdit *m_remark;
    // Registrations held as members, so they last exactly as long as the form object.
    TargetRegistration<CustomerChooserTarget> m_customerTarget;
    TargetRegistration<GoodsLineTarget> m_goodsTarget;
};
