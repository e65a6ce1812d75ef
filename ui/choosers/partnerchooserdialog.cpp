/*
 * Builds the customer and supplier choosers: a save and an exit button, the filter bar and the
 * list, centred on the primary screen. The subclass supplies loadList, and reloadList wraps it so
 * that a database error empties the list and shows the message. The filter box only narrows rows
 * already loaded.
 */
#include "ui/choosers/partnerchooserdialog.h"

#include "core/chooserlist.h"
#include "core/database.h"
#include "core/datamodule.h"
#include "core/messages.h"
#include "core/ui/datagrid.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>

PartnerChooserDialog::PartnerChooserDialog(TDM_CS &dm, ChooserList *list, const QString &caption,
                                           QWidget *parent)
    : ChooserDialog(EnterKey::Picks, parent)
    , m_dm(dm)
    , m_list(list)
{
    // The dialog takes ownership of the list, so subclasses hand over a fresh list and never
    // delete it.
    list->setParent(this);
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *bar = new QHBoxLayout;
    connect(addButton(bar, QStringLiteral("保存[&S]")), &QPushButton::clicked, this, &PartnerChooserDialog::save);
    connect(addButton(bar, QStringLiteral("退出[&E]")), &QPushButton::clicked, this, &QDialog::reject);
    bar->addStretch(1);
    layout->addLayout(bar);
    m_filter = addFilterBar(layout);
    connect(m_filter, &QLineEdit::textChanged, m_list, &ChooserList::setFilterText);
    layout->addWidget(grid(), 1);
    setListModel(m_list, m_list->gridColumns());
    watchKeys();

    // The size is set before centring, because the centring reads the frame from geometry(); with
    // no primary screen the dialog keeps its default position.
    resize(708, 465);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void PartnerChooserDialog::reloadList()
{
    try {
        loadList();
    } catch (const DbError &e) {
        m_list->clear();
        Messages::error(e.text());
    }
}

void PartnerChooserDialog::save()
{
    try {
        Transaction t(m_dm.db());
        t.commit();
    } catch (const DbError &) {
        // A refused commit returns without any message, so the success notice appears only after a
        // commit that went through.
        return;
    }
    Messages::information(QStringLiteral("保存成功！"));
}
