#pragma once

#include "rules/documents/documentrecord.h"

#include <QHash>

// The points redemption (DJF_ZB / DJF_MX): a member exchanges remaining points for points goods
// (BM_JFSP). Approval takes the goods out of the points-goods stock and moves the document's
// points from the member's remaining to redeemed points, in the approval's transaction; the
// cancel puts both back. A line's quantity is above 0 (refused while typing and by the
// approval) and its points are not below 0. No widgets.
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
    std::optional<LineRule> lineRule() const override;
    QString approvalRefusal(const Database &db, bool approve) const override;
    void applyEffects(Database &db, bool approve) override;

private:
    void fillLineFromGoods(int row);
    bool m_filling = false;
};
