#include "backoffice/reports/reportwindows.h"

#include "core/ui/menuwindows.h"
#include "rules/reports/documentqueries.h"
#include "ui/reports/reportform.h"

namespace ReportWindows {

void registerAll()
{
    // Each document and line query is one report window of its definition.
    for (const QVector<ReportDefinition> *list : {&DocumentQueries::all(), &LineQueries::all()}) {
        for (const ReportDefinition &d : *list) {
            MenuWindows::registerWindow(d.menuId, [&d](MainMenuHost &host) -> QWidget * {
                return new ReportForm(host.dataModule(), d);
            });
        }
    }
}

} // namespace ReportWindows
