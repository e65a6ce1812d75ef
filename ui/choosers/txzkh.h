#pragma once

#include "ui/choosers/customerchooserdialog.h"

// The customer chooser "客户选择" of the back office, one per run. A caller sets its tag (and
// may put a search text into the filter box) and shows it modally; the pick goes to the window
// registered under the tag (ChooserTargets::customers()).
class Txzkh : public CustomerChooserDialog
{
    Q_OBJECT
public:
    explicit Txzkh(TDM_CS &dm, QWidget *parent = nullptr);
    ~Txzkh() override;

    // Makes the run's instance `xzkh`, owned by `owner`.
    static Txzkh *create(TDM_CS &dm, QWidget *owner);

protected:
    void setCallerTag(const QString &tag) override;
    ChooserPick pickRow(int row) override;
};

// The run's customer chooser; null until start-up made it.
extern Txzkh *xzkh;
