/*
 * Supplier editor built on MasterEditor with fixed columns and only the filter and export options
 * switched on. It adds a read-only count box to the editor's filter bar and fills it from
 * MasterTables::supplierCount at construction and again after every save.
 */
#include "backoffice/masterdata/tbm_ghs.h"

#include "core/database.h"
#include "core/datamodule.h"
#include "core/messages.h"
#include "rules/masterdata/mastertables.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

// Only the filter and export are switched on; every other option keeps its default.
MasterEditor::Options options()
{
    MasterEditor::Options o;
    o.filter = true;
    o.exportButton = true;
    return o;
}

} // namespace

TBM_GHS::TBM_GHS(TDM_CS &dm, QWidget *parent)
    : MasterEditor(dm, MasterTables::suppliers(dm.db()), QStringLiteral("供货商信息"),
                   {GridColumn::text(QStringLiteral("BM"), QStringLiteral("编码"), 80),
                    GridColumn::text(QStringLiteral("MC"), QStringLiteral("名称"), 180),
                    GridColumn::text(QStringLiteral("LXR"), QStringLiteral("联系人"), 80),
                    GridColumn::text(QStringLiteral("DH"), QStringLiteral("电话"), 110),
                    GridColumn::text(QStringLiteral("DZ"), QStringLiteral("地址"), 180),
                    GridColumn::text(QStringLiteral("LJJE"), QStringLiteral("累计金额"), 90),
                    GridColumn::text(QStringLiteral("ZHQK"), QStringLiteral("合计欠款"), 90),
                    GridColumn::text(QStringLiteral("BZ"), QStringLiteral("备注"), 150)},
                   options(), parent)
    , m_count(new QLineEdit(this))
{
    setObjectName(QStringLiteral("BM_GHS"));
    m_count->setObjectName(QStringLiteral("countBox"));
    m_count->setReadOnly(true);
    m_count->setFixedWidth(80);
    // Each insert goes just before the bar's last item: with [A, last] the label goes in at 1,
    // then with count 3 the box goes in at 2, giving [A, label, box, last].
    filterBar()->insertWidget(filterBar()->count() - 1, new QLabel(QStringLiteral("客户数量："), this));
    filterBar()->insertWidget(filterBar()->count() - 1, m_count);
    showCount();
}

void TBM_GHS::showCount()
{
    // On a database error the message is shown and the previous count stays in the box.
    try {
        m_count->setText(QString::number(MasterTables::supplierCount(dataModule().db())));
    } catch (const DbError &e) {
        Messages::error(e.text());
    }
}
