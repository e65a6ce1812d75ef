#pragma once

#include <QString>

#include <functional>

class QWidget;
class TDM_CS;

// What a window opened from the back office's main menu may ask of the main window.
class MainMenuHost
{
public:
    virtual ~MainMenuHost();

    virtual QWidget *mainWindow() = 0;
    // The data module of the run, which the windows opened from the menu work on.
    virtual TDM_CS &dataModule() = 0;
    // Clicks the main-menu item with that component name ("CD_XSD"). Nothing happens while the
    // item is disabled (by rights, or because its window is not available); answers whether it ran.
    virtual bool clickMenuItem(const QString &id) = 0;
    // The window the item with that component name opened, while it is open; null otherwise.
    virtual QWidget *openWindow(const QString &id) const = 0;
    // Opens what is registered under `id` as its menu item would, or shows the window again
    // when it is open, whatever the menu rights: for a window's own button that opens another
    // window directly (the navigator, the sales window's "打印设置").
    virtual void showWindow(const QString &id) = 0;
    // Applies the logged-in user's menu rights again.
    virtual void SetupQX() = 0;
    // Stretches the picture in `file` over the client area; an empty name clears it. False, with
    // the background unchanged, when the file cannot be read as a picture.
    virtual bool setBackgroundPicture(const QString &file) = 0;
    // The company name in the title panel.
    virtual void setCompanyName(const QString &name) = 0;

    // The main window of the run; null outside the back office.
    static MainMenuHost *instance();

protected:
    static void setInstance(MainMenuHost *host);
};

// What each main-menu item opens, by the item's component name. A later window joins the menu
// by registering here (see registerBackOfficeWindows()); an item with nothing registered stays
// disabled.
namespace MenuWindows {

// Creates the window that the item opens as an MDI child of the main window. The main window
// keeps it while it is open and shows it again instead of creating a second one; closing it
// frees it. A factory may return null (it then reported why itself).
using WindowFactory = std::function<QWidget *(MainMenuHost &host)>;
// Runs something that is not an MDI child (a dialog, a run-wide window that is only shown).
using Action = std::function<void(MainMenuHost &host)>;

void registerWindow(const QString &id, WindowFactory factory);
void registerAction(const QString &id, Action action);
// Removes what `id` had (tests).
void unregister(const QString &id);

bool isRegistered(const QString &id);
WindowFactory window(const QString &id);
Action action(const QString &id);

// The navigator window has no menu item; its button and timer open it under this name.
inline const QString NavigatorId = QStringLiteral("Navigator");
// Nor has the SQL console: the company form's Ctrl+F12 runs what is registered under this name,
// and nothing while nothing is.
inline const QString SqlConsoleId = QStringLiteral("SQL_YJ");
// Nor has the points correction: the members editor's "积分修改" sets PointsAdjustMember and runs
// what is registered under this name, and nothing while nothing is.
inline const QString PointsCorrectionId = QStringLiteral("JFXG");

// Nor has the stock detail summary: the stock detail table's "汇总统计" shows what is registered
// under this name (showWindow), and does nothing while nothing is.
inline const QString StockDetailSummaryId = QStringLiteral("TBBKCDTBHZ");

} // namespace MenuWindows
