/*
 * Declares the stocktake window, a GoodsDocumentForm over a StocktakeDocument. Accessors expose
 * its date, maker and remark boxes, the generate button and the zero-stock check box. generate()
 * and saveDocument() are its two actions. It overrides the base form's header and approval
 * display, its quick-chooser popup and its empty-entry hook, and answers false to the base form's
 * stepsNumber and entryTakesQuantity queries.
 */
#pragma once

#include "core/choosertargets.h"
#include "core/ui/datebox.h"
#include "rules/stock/stocktakedocument.h"
#include "ui/documents/goodsdocumentform.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDM_CS;

// The stocktake "盘点单" (Tpdd): lines generated from the stock rows, counted and approved.
class Tpdd : public GoodsDocumentForm
{
    Q_OBJECT
public:
    explicit Tpdd(TDM_CS &dm, QWidget *parent = nullptr);

    StocktakeDocument &document() const { return *m_document; }
    QDateEdit *dateBox() const { return m_date; }
    QLineEdit *makerBox() const { return m_maker; }
    QPlainTextEdit *remarkBox() const { return m_remark; }
    QPushButton *generateButton() const { return m_generate; }
    QCheckBox *zeroStockBox() const { return m_zeroStock; }

    // "生 成".
    void generate();
    // "保存[&S]" refuses a stocktake without lines; the print saves without that check.
    void saveDocument() override;

protected:
    void showHeader() override;
    void showApprovalState(bool approved) override;
    bool stepsNumber() const override { return false; }
    bool entryTakesQuantity() const override { return false; }
    void showQuickChooser(const QString &text, const QVector<QSqlRecord> &matches) override;
    void emptyQuickEntry() override;

private:
    // The document the form shows, returned by reference from document().
    StocktakeDocument *m_document;
    DateBox *m_date;
    QLineEdit *m_maker;
    QPlainTextEdit *m_remark;
    QPushButton *m_generate;
    QCheckBox *m_zeroStock;
    // Holds this window's entry among the goods-line chooser targets for as long as the form
    // lives.
    TargetRegistration<GoodsLineTarget> m_goodsTarget;
};
