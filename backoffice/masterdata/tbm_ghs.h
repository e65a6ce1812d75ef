#pragma once

#include "ui/masterdata/mastereditor.h"

class QLineEdit;

// Suppliers "供货商信息" (TBM_GHS): cached mode, filter, export and the supplier count.
class TBM_GHS : public MasterEditor
{
    Q_OBJECT
public:
    explicit TBM_GHS(TDM_CS &dm, QWidget *parent = nullptr);

    // "客户数量：" (it counts suppliers).
    QLineEdit *countBox() const { return m_count; }

protected:
    void afterSave() override { showCount(); }

private:
    void showCount();

    QLineEdit *m_count;
};
