#pragma once

#include "ui/masterdata/mastereditor.h"

class MemberTable;
class QComboBox;
class QLineEdit;
class QPushButton;

// The members editor "会员资料" (TBM_KH): every customer but the walk-in one, in cached mode,
// with new codes, the counts per level, the cards issued in the last days and the points
// correction. Points, spending, balance and debt are shown, never written.
class TBM_KH : public MasterEditor
{
    Q_OBJECT
public:
    explicit TBM_KH(TDM_CS &dm, QWidget *parent = nullptr);

    MemberTable &members() const;
    QComboBox *countBox() const { return m_counts; }
    QLineEdit *daysBox() const { return m_days; }
    QPushButton *queryButton() const { return m_query; }

    // "查询": the members whose card was issued in the last days of the box.
    void queryRecentCards();
    // "积分修改": hands the current member to the points correction, for holders of right 15.
    void correctPoints();
    // After a points correction of `memberCode`: its points are read again, other rows and
    // unsaved edits stay.
    void refreshMemberPoints(const QString &memberCode);

protected:
    void afterSave() override;
    void startNewRow(int sourceRow, const QString &lastCode, bool wasChanged) override;

private:
    void showCounts();

    QComboBox *m_counts;
    QLineEdit *m_days;
    QPushButton *m_query;
};
