#pragma once

#include "ui/choosers/partnerchooserdialog.h"

class CustomerChooserList;

// What the back office's customer chooser and the front counter's have in common: the customer
// list reloaded at every showing, a search text the caller put into the filter box kept for
// that showing, and the filter box emptied on closing. Each has its own caller tag and picks.
class CustomerChooserDialog : public PartnerChooserDialog
{
    Q_OBJECT
public:
    // The caller tag := tag, the filter box := text, then shown modally.
    int choose(const QString &tag, const QString &text = {});

    CustomerChooserList &list() const { return *m_customers; }

protected:
    CustomerChooserDialog(TDM_CS &dm, QWidget *parent);
    virtual void setCallerTag(const QString &tag) = 0;
    void loadList() override;
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

    CustomerChooserList *m_customers;
};
