#pragma once

#include "rules/documents/documentrecord.h"

// The points redemption (DJF_ZB / DJF_MX): a member exchanges remaining points for points goods
// (BM_JFSP). Approval takes the goods out of the points-goods stock and moves the document's
// points from the member's remaining to redeemed points, in the approval's transaction; the
// cancel puts both back. No widgets.
class RedemptionDocument : public DocumentRecord
{
    Q_OBJECT
public:
    explicit RedemptionDocument(TDM_CS &dm, QObject *parent = nullptr);

    static DocumentKind redemptionKind();

protected:
    void applyDefaults() override;
    void lineFieldChanged(int row, const QString &field) override;
    void recomputeTotals() override;
    QString approvalRefusal(const Database &db, bool approve) const override;
    void applyEffects(Database &db, bool approve) override;

private:
    void fillLineFromGoods(int row);
    bool m_filling = false;
};
