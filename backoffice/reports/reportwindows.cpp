/*
 * Registers the report items of the main menu with MenuWindows. Each entry of the document and
 * line query lists opens a generic ReportForm for its definition, several ids open dedicated
 * report windows, and CD_XQBJ runs an action instead of opening a window. The stock detail summary
 * is tied to the stock detail window. Registration only stores factories; each builds its window
 * on the host's data module when the item is chosen.
 */
#include "backoffice/reports/reportwindows.h"

#include "core/ui/menuwindows.h"
#include "rules/reports/documentqueries.h"
#include "ui/reports/cashdaybookform.h"
#include "ui/reports/journalform.h"
#include "ui/reports/profitcashform.h"
#include "ui/reports/reportform.h"
#include "ui/reports/stockalarmwindows.h"
#include "ui/reports/tbb_txm.h"
#include "ui/reports/tbbkchz.h"
#include "ui/reports/tbbxsdhz.h"
#include "ui/reports/tbbxsdmxtj.h"

#include <QPointer>

namespace ReportWindows {

void registerAll()
{
    // Each document and line query is one report window of its definition.
    for (const QVector<ReportDefinition> *list : {&DocumentQueries::all(), &LineQueries::all()}) {
        for (const ReportDefinition &d : *list) {
            // The factory keeps a reference to the definition, not a copy, so the lists returned
            // by all() must stay alive and unchanged for as long as the menu can open reports.
            MenuWindows::registerWindow(d.menuId, [&d](MainMenuHost &host) -> QWidget * {
                return new ReportForm(host.dataModule(), d);
            });
        }
    }
    MenuWindows::registerWindow(QStringLiteral("CD_XSPH"), [](MainMenuHost &host) -> QWidget * {
        return new Tbbxsdmxtj(host.dataModule());
    });
    MenuWindows::registerWindow(QStringLiteral("CD_XSDYJCX"), [](MainMenuHost &host) -> QWidget * {
        return new Tbbxsdhz(host.dataModule());
    });
    MenuWindows::registerWindow(QStringLiteral("N4"), [](MainMenuHost &host) -> QWidget * {
        return new TBBKCHZ(host.dataModule());
    });
    // The cash reports have windows of their own.
    MenuWindows::registerWindow(QStringLiteral("CD_LR"), [](MainMenuHost &host) -> QWidget * {
        return new ProfitCashForm(host.dataModule());
    });
    MenuWindows::registerWindow(QStringLiteral("CD_RB"), [](MainMenuHost &host) -> QWidget * {
        return new CashDayBookForm(host.dataModule());
    });
    MenuWindows::registerWindow(QStringLiteral("N1"), [](MainMenuHost &host) -> QWidget * {
        return new JournalForm(host.dataModule());
    });
    MenuWindows::registerWindow(QStringLiteral("N2"), [](MainMenuHost &host) -> QWidget * {
        return new TBBKCBJ(host.dataModule());
    });
    MenuWindows::registerWindow(QStringLiteral("CD_TMDY"), [](MainMenuHost &host) -> QWidget * {
        return new TBB_TXM(host.dataModule());
    });
    MenuWindows::registerAction(QStringLiteral("CD_XQBJ"), [](MainMenuHost &host) {
        TYXQ::showFor(host.dataModule(), host.mainWindow());
    });
    // The stock detail table is looked up only when the summary is built: a table opened later
    // does not own it, and without one the summary stays until closed by hand.
    MenuWindows::registerWindow(MenuWindows::StockDetailSummaryId, [](MainMenuHost &host) -> QWidget * {
        auto *summary = new TBBKCDTBHZ(host.dataModule());
        // Owned by the stock detail table: it goes when that window goes.
        if (QWidget *owner = host.openWindow(QStringLiteral("CD_KCMX"))) {
            QPointer<TBBKCDTBHZ> guard(summary);
            QObject::connect(owner, &QObject::destroyed, summary, [guard] {
                // The guard reads null once the summary is gone, so closeWindow is never called on
                // a deleted window.
                if (guard)
                    guard->closeWindow();
            });
        }
        return summary;
    });
}

} // namespace ReportWindows
