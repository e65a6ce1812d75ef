#pragma once

#include "rules/documents/documentrecord.h"

#include <QStringList>

#include <optional>

// The stocktake (PDD_ZB/PDD_MX, "盘点单"): one line per stock row (goods and batch) with its book
// quantity SL and book value JE, the counted quantity XSL and the unit value XJE; the gain or
// loss YKSL = XSL − SL and YKJE = YKSL × XJE. Approval moves each row by the gain or loss and
// sets its value to the counted value while the row still holds the book quantity (otherwise the
// gain or loss is added, so sales made since the count stay out); cancelling takes the gain or
// loss back. No widgets.
class StocktakeDocument : public DocumentRecord
{
    Q_OBJECT
public:
    explicit StocktakeDocument(TDM_CS &dm, QObject *parent = nullptr);

    // "生 成": one line per stock row, in stock order (only rows whose quantity is not 0 unless
    // `includeZero`), appended after the lines there are; one query. Nothing is saved. The number
    // of lines added; 0 while no stocktake is open or it is approved. A failure shows its text.
    int generate(bool includeZero);

    // The save button's check: no line refuses with the kind's text. The approval and the print
    // save without it (an empty stocktake can be approved).
    QString saveProblem() const;

    static const QString NegativeStockText; // "当前行数量不足，审核后库存将为负！"
    static const QString UnknownCodeText;   // "您输入的编码不存！"

protected:
    QString validate() const override;
    void applyEffects(Database &db, bool approve) override;
    void approvalCommitted(bool approved) override;
    void lineFieldChanged(int row, const QString &field) override;
    std::optional<LineRule> lineRule() const override;
    void recomputeTotals() override;
    QVector<QSqlRecord> searchGoods(const QString &text) override;
    void startLineFromGoods(int row, const QSqlRecord &goods) override;
    QString goodsNotFoundText() const override;

private:
    void fillLine(int row, const std::optional<QString> &batch);
    void computeLine(int row, const QString &field);
    // A typed count below 0 is refused with the message; true when it was.
    bool countRefused(int row);

    std::optional<QString> m_foundBatch; // the batch the search found, for the next fill
    QStringList m_warnings;
    bool m_totalsOutOfRange = false;
};
