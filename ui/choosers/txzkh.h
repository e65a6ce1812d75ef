#pragma once

#include "ui/choosers/partnerchooserdialog.h"

class CustomerChooserList;

// The customer chooser "客户选择", one per run. A caller sets its tag (and may put a search
// text into the filter box) and shows it modally; the pick goes to the window registered under
// the tag (ChooserTargets::customers()).
class Txzkh : public PartnerChooserDialog
{
    Q_OBJECT
public:
    explicit Txzkh(TDM_CS &dm, QWidget *parent = nullptr);
    ~Txzkh() override;

    // Makes the run's instance `xzkh`, owned by `owner`.
    static Txzkh *create(TDM_CS &dm, QWidget *owner);

    // CustomerChooserCaller := tag, the filter box := text, then shown modally.
    int choose(const QString &tag, const QString &text = {});

    CustomerChooserList &list() const { return *m_customers; }

protected:
    void loadList() override;
    ChooserPick pickRow(int row) override;
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    CustomerChooserList *m_customers;
};

// The run's customer chooser; null until start-up made it.
extern Txzkh *xzkh;
