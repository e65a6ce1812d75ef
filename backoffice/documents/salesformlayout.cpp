/*
 * Collects the layout pieces that the back-office sale and return windows share. These are the
 * line grid's columns, a default size that fills the MDI client area, and a hook that brings a
 * window's tab forward when its frame activates. The last piece hides the cost and margin columns
 * from logins without the right. Each function is independent and keeps no state of its own. The
 * caller keeps the only flag, the `hooked` bool passed to followMdiTab.
 */
#include "backoffice/documents/salesformlayout.h"

#include "core/datamodule.h"
#include "core/gridcolumn.h"
#include "core/rights.h"
#include "core/ui/datagrid.h"
#include "core/ui/mditabs.h"

#include <QMdiSubWindow>

namespace SalesFormLayout {

// ID is hidden, and TJFJE is hidden but still summed. The sum() columns show totals in the footer,
// and the SPBM column carries the footer label and an ellipsis button. With the widths as given,
// the visible columns up to the end of 金额 add up to 835 px.
QVector<GridColumn> lineColumns(const QString &marginCaption)
{
    using G = GridColumn;
    // Narrow enough that 金额 shows without scrolling in the work area of a 1024×768 screen.
    return {G::text(QStringLiteral("ID"), QStringLiteral("ID")).hidden(),
            G::text(QStringLiteral("SPBM"), QStringLiteral("商品编码"), 80).footerLabel(QStringLiteral("合 计：")).ellipsis(),
            G::text(QStringLiteral("SPMC"), QStringLiteral("商品名称"), 120).readOnlyColumn(),
            G::text(QStringLiteral("TXM"), QStringLiteral("条形码"), 95).readOnlyColumn(),
            G::text(QStringLiteral("XH"), QStringLiteral("型号"), 50).readOnlyColumn(),
            G::text(QStringLiteral("DW"), QStringLiteral("单位"), 40).readOnlyColumn(),
            G::text(QStringLiteral("SCCJ"), QStringLiteral("其他属性"), 60).readOnlyColumn(),
            G::text(QStringLiteral("YXQZ"), QStringLiteral("有效期至"), 75),
            G::text(QStringLiteral("ZQDJ"), QStringLiteral("原价"), 60),
            G::text(QStringLiteral("SL"), QStringLiteral("数量"), 50).sum(),
            G::text(QStringLiteral("ZK"), QStringLiteral("折扣率（%）"), 75),
            G::text(QStringLiteral("DJ"), QStringLiteral("单价"), 60),
            G::text(QStringLiteral("JE"), QStringLiteral("金额"), 70).format(QStringLiteral("#0.00")).sum(),
            G::text(QStringLiteral("JJ"), QStringLiteral("进价"), 70).readOnlyColumn().sum(),
            G::text(QStringLiteral("ML"), marginCaption, 70).readOnlyColumn().sum(),
            G::text(QStringLiteral("BZ"), QStringLiteral("备注"), 100),
            G::text(QStringLiteral("TJFJE"), QStringLiteral("积分金额")).hidden().sum(),
            G::text(QStringLiteral("MXJF"), QStringLiteral("单品积分"), 70).sum()};
}

QSize fillingSize()
{
    // Without a tab host, area is an invalid QSize, so the check below fails and the fallback size
    // is used.
    const QSize area = MdiTabsInstance ? QSize(MdiTabsInstance->clientWidth(), MdiTabsInstance->clientHeight())
                                       : QSize();
    // The area must be wider than 300 and taller than 200, or the result is 1000×620. For example,
    // a client area of 1018×700 gives 1012×696.
    return area.width() > 300 && area.height() > 200 ? area - QSize(6, 4) : QSize(1000, 620);
}

void followMdiTab(QWidget *form, bool &hooked)
{
    // The form's parent is a QMdiSubWindow only once it has been placed in a frame. Before that,
    // sub is null and nothing is hooked, so a later call can still make the connection.
    auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    if (sub && !hooked) {
        // Set before connecting so that a second call does not add a second handler, which would
        // activate the tab twice per frame activation.
        hooked = true;
        // Using form as the context object ends the connection when the form is destroyed.
        QObject::connect(sub, &QMdiSubWindow::aboutToActivate, form, [form] {
            if (MdiTabsInstance)
                MdiTabsInstance->ActivateMdiTab(form);
        });
    }
}

void showCostColumns(DataGrid *grid, TDM_CS &dm)
{
    // Only JJ (cost) and ML (margin) are toggled here; any other withheld field just gets passed
    // on to the grid.
    const QStringList withheld = Rights::withheldCostFields(dm);
    // Withheld: neither a saved layout nor "表栏" shows them to a user without the right.
    grid->setWithheldFields(withheld);
    for (const QString &field : {QStringLiteral("JJ"), QStringLiteral("ML")})
        grid->setColumnVisible(grid->columnIndex(field), !withheld.contains(field));
}

} // namespace SalesFormLayout
