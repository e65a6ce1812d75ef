#pragma once

#include "ui/reports/reportform.h"

class DocumentForm;

// The front counter's day queries on the report window: today's sales "销售出库单查询"
// (Tbbposxsd, also the recall window "提单窗口") and today's sales lines "销售出库明细"
// (Tbbposxsdmx). A window of the sale screen that stays on top; the first show runs at once.
// A double-click, or Enter on the list, puts the row's number into the screen's number box, which
// loads the bill (after the close question when the shown bill has unsaved lines); Esc closes it.
class PosDayQuery : public ReportForm
{
    Q_OBJECT
public:
    enum class AfterLoad { Close, StayOpen };

    PosDayQuery(TDM_CS &dm, ReportDefinition definition, DocumentForm *screen, AfterLoad afterLoad);

    static PosDayQuery *daySales(TDM_CS &dm, DocumentForm *screen);
    static PosDayQuery *dayLines(TDM_CS &dm, DocumentForm *screen);

    // "提单": the criteria hidden, caption "提单窗口", "未审核" with any debt, run.
    void showRecall();
    bool inRecallMode() const { return m_recall; }

protected:
    void openDocument(const QString &number) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DocumentForm *m_screen;
    AfterLoad m_afterLoad;
    bool m_ran = false;
    bool m_recall = false;
};
