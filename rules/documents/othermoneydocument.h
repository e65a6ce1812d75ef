#pragma once

#include "rules/documents/documentrecord.h"

// Other income (SRD_ZB) and expense (ZCD_ZB) documents: one header naming an item, a date, an
// amount and a remark. No lines, no approval, no effect on other tables.
class OtherMoneyDocument : public DocumentRecord
{
    Q_OBJECT
public:
    enum class Kind { Income, Expense };
    OtherMoneyDocument(TDM_CS &dm, Kind kind, QObject *parent = nullptr);

    Kind moneyKind() const { return m_kind; }
    static DocumentKind kindOf(Kind kind);

    // The amount box's text: a number sets JE, an empty box clears it, anything else clears it
    // and makes the save refuse with the reason until the text or the document changes.
    void setAmountText(const QString &text);

protected:
    QString validate() const override;
    bool loadsAsNew() const override;
    void initNewHeader() override;
    bool loadingMarksModified() const override { return false; }

private:
    Kind m_kind;
    QString m_amountProblem;
};
