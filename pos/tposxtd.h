#pragma once

#include "ui/documents/returnwindow.h"

// The front counter's return screen "销售退货单" (Tposxtd, instance posxtd): a top-level window of
// the launcher. Goods are taken back at the customer's price with the counter's rounding; the
// refund is typed into "实付：" and "审核通过" is the only way to approve (no key, no
// cancellation here). No return is started when it opens.
class Tposxtd : public ReturnWindow
{
    Q_OBJECT
public:
    explicit Tposxtd(TDM_CS &dm, QWidget *parent = nullptr);

    // "新增" and F1 ask first when the return holds lines not saved.
    void newDocument() override;
    void designDocument() override;

protected:
    bool showCustomerChooser(const QString &typed) override;
    void afterApprovalSteps(bool approved) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isCellEditor(const QObject *object) const;

    // The context of the application-wide focus connection. As the last member it goes first,
    // before the widgets are torn down (which moves the focus), so no focus change reaches a
    // window whose destructor has run.
    QObject m_focusWatch;
};
