#pragma once

#include "ui/choosers/chooserdialog.h"

class ChooserList;
class QLineEdit;
class TDM_CS;

// The customer and supplier choosers: "保存[&S]" and "退出[&E]", the filter bar, the list.
// Double-click, "+" or Enter anywhere picks; Esc and "退出[&E]" close without a pick.
class PartnerChooserDialog : public ChooserDialog
{
    Q_OBJECT
public:
    QLineEdit *filterBox() const { return m_filter; }
    // "保存[&S]": the list is read-only, so the transaction writes nothing; "保存成功！" once it
    // committed, nothing when the database refused.
    void save();

protected:
    PartnerChooserDialog(TDM_CS &dm, ChooserList *list, const QString &caption, QWidget *parent);
    // Reloads the list from the database; a failure leaves it empty with a message.
    void reloadList();
    virtual void loadList() = 0;

    TDM_CS &m_dm;

private:
    ChooserList *m_list;
    QLineEdit *m_filter;
};
