#pragma once

#include "core/ui/menuwindows.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

class BackgroundMdiArea;
class MdiTabs;
class QAction;
class QLabel;
class QMdiArea;
class QTimer;
class QToolBar;
class TDM_CS;

// The back office's MDI main window: five menus built from the main-menu table, the button bar,
// the company title, the background picture, the status bar with the operator and a clock.
// Closing it asks for a backup.
class Tform1 : public QMainWindow, public MainMenuHost
{
    Q_OBJECT
public:
    explicit Tform1(TDM_CS &dm, QWidget *parent = nullptr);
    ~Tform1() override;

    // MainMenuHost
    QWidget *mainWindow() override { return this; }
    TDM_CS &dataModule() override { return m_dm; }
    bool clickMenuItem(const QString &id) override;
    void showWindow(const QString &id) override;
    void SetupQX() override;
    bool setBackgroundPicture(const QString &file) override;
    void setCompanyName(const QString &name) override;

    // The clock panel's text: short date, long time and the weekday ("2024/3/5 9:05:07 星期二").
    static QString clockText(const QDateTime &moment);

    // Reads the company name and background picture (creation).
    void reloadCompany();
    // Started by the successful login: its first tick opens the navigator window.
    void startNavigatorTimer();

    QAction *menuAction(const QString &id) const { return m_actions.value(id); }
    // Every item of menu `menu` (1..5) in menu order, separators included.
    QList<QAction *> menuActions(int menu) const;
    QToolBar *buttonBar() const { return m_buttons; }
    QLabel *operatorLabel() const { return m_operator; }
    QLabel *clockLabel() const { return m_clock; }
    QLabel *companyLabel() const { return m_company; }
    QMdiArea *mdiArea() const;
    // The window an item opened while it is open, or null.
    QWidget *openWindow(const QString &id) const override { return m_open.value(id); }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void buildButtonBar();
    void buildTitle();
    void run(const QString &id);
    void openRegisteredWindow(const QString &id);
    bool isAvailable(const QString &id) const;
    void applyRights();
    void updateClock();
    void openNavigator();
    void askUpgrade();
    void startProgram(const QString &literal);
    void openManual();

    TDM_CS &m_dm;
    BackgroundMdiArea *m_area;
    MdiTabs *m_tabs;
    QLabel *m_company = nullptr;
    QLabel *m_operator;
    QLabel *m_clock;
    QToolBar *m_buttons = nullptr;
    QTimer *m_clockTimer;
    QTimer *m_navigatorTimer;
    QHash<QString, QAction *> m_actions;
    QList<QList<QAction *>> m_menuActions;
    QHash<QString, std::function<void()>> m_builtIn;
    QHash<QString, bool> m_rightsAllow;
    QHash<QString, QPointer<QWidget>> m_open;
    bool m_shownOnce = false;
    bool m_upgradeOnClose = false;
};
