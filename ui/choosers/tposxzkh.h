#pragma once

#include "ui/choosers/customerchooserdialog.h"

// The front counter's customer chooser "客户选择", one per run: the back office's chooser with
// its own caller tag (PosCustomerChooserCaller) and its own picks, "TPOSXSD" for the sale
// screen, "TPOSXTD" for the return screen and "TTJKH" for the add-member dialog's introducer.
class Tposxzkh : public CustomerChooserDialog
{
    Q_OBJECT
public:
    explicit Tposxzkh(TDM_CS &dm, QWidget *parent = nullptr);
    ~Tposxzkh() override;

    // Makes the run's instance `posxzkh`, owned by `owner`.
    static Tposxzkh *create(TDM_CS &dm, QWidget *owner);

protected:
    void setCallerTag(const QString &tag) override;
    ChooserPick pickRow(int row) override;
};

// The front counter's customer chooser; null until its start-up made it.
extern Tposxzkh *posxzkh;
