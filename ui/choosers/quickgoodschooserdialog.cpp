/*
 * Base for the quick goods choosers: a modeless dialog that stays above other windows, with an
 * exit button, a hint label and the grid. It sets no list model; Txspx and Txspxxs each set their
 * own.
 */
#include "ui/choosers/quickgoodschooserdialog.h"

#include "core/ui/datagrid.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

QuickGoodsChooserDialog::QuickGoodsChooserDialog(TDM_CS &dm, QWidget *parent)
    : ChooserDialog(EnterKey::Picks, parent)
    , m_dm(dm)
{
    setWindowTitle(QStringLiteral("商品选择"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // Modeless, so the caller's quick entry box stays usable while the list is open.
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *bar = new QHBoxLayout;
    connect(addButton(bar, QStringLiteral("退出[&E]")), &QPushButton::clicked, this, &QDialog::reject);
    bar->addWidget(new QLabel(QStringLiteral("双击或输入+ 可以直接选择商品")));
    bar->addStretch(1);
    layout->addLayout(bar);
    layout->addWidget(grid(), 1);
    resize(760, 360);
}

void QuickGoodsChooserDialog::showOnTop()
{
    show();
    // show() alone may leave the dialog behind the caller or inactive; raise and activateWindow
    // bring it forward and give it the keyboard.
    raise();
    activateWindow();
    // The focus goes to the list view, so the next keystroke ("+" or Enter) acts on the list and
    // not on the caller's box.
    view()->setFocus();
}
