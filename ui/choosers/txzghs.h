#pragma once

#include "ui/choosers/partnerchooserdialog.h"

class SupplierChooserList;

// The supplier chooser "供货商选择", one per run. A caller sets its tag and shows it modally;
// the pick goes to the window registered under the tag (ChooserTargets::suppliers()).
class Txzghs : public PartnerChooserDialog
{
    Q_OBJECT
public:
    explicit Txzghs(TDM_CS &dm, QWidget *parent = nullptr);
    ~Txzghs() override;

    // Makes the run's instance `xzghs`, owned by `owner`.
    static Txzghs *create(TDM_CS &dm, QWidget *owner);

    // SupplierChooserCaller := tag, then shown modally.
    int choose(const QString &tag);

    SupplierChooserList &list() const { return *m_suppliers; }

protected:
    void loadList() override;
    ChooserPick pickRow(int row) override;
    void showEvent(QShowEvent *event) override;

private:
    SupplierChooserList *m_suppliers;
};

// The run's supplier chooser; null until start-up made it.
extern Txzghs *xzghs;
