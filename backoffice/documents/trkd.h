#pragma once

#include "core/choosertargets.h"
#include "core/ui/datebox.h"
#include "rules/purchases/purchasedocument.h"
#include "ui/documents/goodsdocumentform.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDM_CS;

// The purchase receipt "采购入库单" (Trkd) and the purchase return "采购退货单" (Tthd): one window
// over PurchaseDocument, each with its own columns, texts, choosers and buttons.
class TPurchaseForm : public GoodsDocumentForm, public SupplierChooserTarget
{
    Q_OBJECT
public:
    // `supplierTag` and `goodsTag`: the caller tags the window has with the supplier chooser and
    // with the goods choosers.
    TPurchaseForm(TDM_CS &dm, PurchaseDocument::Kind kind, const QString &supplierTag, const QString &goodsTag,
                  QWidget *parent = nullptr);

    PurchaseDocument &document() const { return *m_document; }
    QDateEdit *dateBox() const { return m_date; }
    QLineEdit *makerBox() const { return m_maker; }
    QPlainTextEdit *remarkBox() const { return m_remark; }
    QLineEdit *supplierCodeBox() const { return m_supplierCode; }
    QPushButton *supplierButton() const { return m_supplierButton; }
    QLineEdit *supplierNameBox() const { return m_supplierName; }
    QLineEdit *totalBox() const { return m_total; }
    QLineEdit *paidBox() const { return m_paid; }
    QLineEdit *unpaidBox() const { return m_unpaid; }

    // "..." beside the supplier code: the supplier chooser.
    void chooseSupplier();
    // The tool bar takes no focus from the grid: a cell still being typed counts first.
    void printDocument() override;

    // SupplierChooserTarget
    void setSupplierCode(const QString &code) override;
    void setSupplierName(const QString &name) override;

protected:
    void showHeader() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The goods chooser of the 商品编码 cell.
    virtual void chooseGoodsForLine() = 0;

private:
    void showPaid(bool keepRefusedText);
    void leaveSupplierCode();

    PurchaseDocument *m_document;
    DateBox *m_date;
    QLineEdit *m_maker;
    QPlainTextEdit *m_remark;
    QLineEdit *m_supplierCode;
    QPushButton *m_supplierButton;
    QLineEdit *m_supplierName;
    QLineEdit *m_total;
    QLineEdit *m_paid;
    QLineEdit *m_unpaid;
    QString m_supplierTag;
    bool m_lookingUp = false;
    TargetRegistration<SupplierChooserTarget> m_supplierTarget;
    TargetRegistration<GoodsLineTarget> m_goodsTarget;
};

// "采购入库单": goods at their purchase price, F12 approves, "快速添加新商品" and "一键入库".
class Trkd : public TPurchaseForm
{
    Q_OBJECT
public:
    explicit Trkd(TDM_CS &dm, QWidget *parent = nullptr);

    QPushButton *quickNewGoodsButton() const { return m_quickNew; }
    QPushButton *everyGoodsButton() const { return m_everyGoods; }

    // "快速添加新商品": the quick new goods window; the goods it adds lands on a line.
    void addNewGoods();
    // "一键入库".
    void addEveryGoods();

protected:
    void chooseGoodsForLine() override;
    void showQuickChooser(const QString &text, const QVector<QSqlRecord> &matches) override;
    void emptyQuickEntry() override;

private:
    QPushButton *m_quickNew;
    QPushButton *m_everyGoods;
};

// "采购退货单": goods from stock at their average cost, "Button1" starts an empty line.
class Tthd : public TPurchaseForm
{
    Q_OBJECT
public:
    explicit Tthd(TDM_CS &dm, QWidget *parent = nullptr);

    QPushButton *emptyLineButton() const { return m_emptyLine; }

protected:
    void chooseGoodsForLine() override;
    void showQuickChooser(const QString &text, const QVector<QSqlRecord> &matches) override;
    void emptyQuickEntry() override;

private:
    QPushButton *m_emptyLine;
};
