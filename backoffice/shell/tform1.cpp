/*
 * Builds the back office's main window: a title panel, an MDI area stretching the company's
 * picture, menus and a left button bar built from tables, and a status bar whose clock ticks each
 * second. Every menu action ends in run(id), which tries a built-in handler, then a registered
 * action, then a registered window factory; m_open keeps the window so a second choice raises it.
 * Rights are read on the first show into m_rightsAllow, and applyRights enables an action only
 * when rights allow it and something can run it. Closing asks each MDI window, then for a backup,
 * and only then may start the updater.
 */
#include "backoffice/shell/tform1.h"

#include "backoffice/shell/windows.h"
#include "core/clock.h"
#include "core/datamodule.h"
#include "core/launcher.h"
#include "core/mainmenu.h"
#include "core/maintenance.h"
#include "core/messages.h"
#include "core/paths.h"
#include "core/product.h"
#include "core/rights.h"
#include "core/settings.h"
#include "core/ui/captionbuddies.h"
#include "core/ui/keyboardrules.h"
#include "core/ui/mditabs.h"
#include "rules/masterdata/companyinfo.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QShortcut>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// The MDI client area with the background picture stretched over it.
class BackgroundMdiArea : public QMdiArea
{
public:
    using QMdiArea::QMdiArea;

    // Keeps the original picture and stretches a scaled copy over the viewport; a null pixmap
    // falls back to the palette's dark brush.
    void setPicture(const QPixmap &picture)
    {
        m_picture = picture;
        updateBackground();
    }
    const QPixmap &picture() const { return m_picture; }

protected:
    // The brush holds a copy scaled to the old viewport size, so each resize must scale it again
    // to keep it stretched.
    void resizeEvent(QResizeEvent *event) override
    {
        QMdiArea::resizeEvent(event);
        updateBackground();
    }

private:
    void updateBackground()
    {
        if (m_picture.isNull())
            setBackground(palette().brush(QPalette::Dark));
        else
            setBackground(QBrush(m_picture.scaled(viewport()->size(), Qt::IgnoreAspectRatio,
                                                  Qt::SmoothTransformation)));
    }

    QPixmap m_picture;
};

namespace {

// Title text until reloadCompany or setCompanyName finds a company name.
const QString DesignCompanyCaption = QStringLiteral("超市管理系统");

// One button of the left bar; id is read only for MenuItem, the other kinds carry an empty string.
struct ButtonEntry
{
    enum Kind { MenuItem, Navigator, Exit };
    const char *caption;
    Kind kind;
    const char *id; // the menu item a MenuItem button clicks
};

} // namespace

// registerBackOfficeWindows must run before applyRights at the end, which asks MenuWindows whether
// each id can open anything, and buildTitle before the layout, which takes the title panel from
// m_company.
Tform1::Tform1(TDM_CS &dm, QWidget *parent)
    : QMainWindow(parent)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("form1"));
    setInstance(this);
    registerBackOfficeWindows();

    m_area = new BackgroundMdiArea(this);
    m_area->setObjectName(QStringLiteral("mdiArea"));
    // A window that comes to the front takes the keyboard with it, so its Alt keys work at once.
    connect(m_area, &QMdiArea::subWindowActivated, this, [](QMdiSubWindow *sub) {
        // sub is null when no window is active, as after the last one closes.
        if (sub)
            KeyboardRules::focusInside(sub->widget());
    });
    // The tab bar keeps the list of registered windows; it is never shown.
    auto *tabBar = new QTabBar(this);
    tabBar->setObjectName(QStringLiteral("MdiTabs"));
    tabBar->addTab(QStringLiteral("主窗口"));
    tabBar->hide();
    m_tabs = new MdiTabs(m_area, tabBar, this);
    // Published for code outside this window; the destructor clears it only while it still points
    // at these tabs.
    MdiTabsInstance = m_tabs;

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildTitle();
    layout->addWidget(m_company->parentWidget());
    layout->addWidget(m_area, 1);
    setCentralWidget(central);

    m_builtIn.insert(QStringLiteral("CD_RJSJ"), [this] { askUpgrade(); });
    m_builtIn.insert(QStringLiteral("CD_PB"), [] {
        // The desktop's own screen saver; nothing to report when there is none.
        const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-screensaver"));
        if (!program.isEmpty())
            Launcher::startProgram(program, {QStringLiteral("activate")});
    });
    m_builtIn.insert(QStringLiteral("POS1"), [this] { startProgram(QStringLiteral("\\Talvoro_POS.exe")); });
    m_builtIn.insert(QStringLiteral("CD_SC"), [this] { openManual(); });
    m_builtIn.insert(QStringLiteral("CD_TC"), [this] { close(); });
    buildMenus();
    buildButtonBar();

    m_operator = new QLabel(this);
    m_clock = new QLabel(this);
    m_clock->setObjectName(QStringLiteral("clock"));
    statusBar()->addWidget(m_operator, 1);
    statusBar()->addPermanentWidget(m_clock);
    m_clockTimer = new QTimer(this);
    m_clockTimer->setInterval(1000);
    connect(m_clockTimer, &QTimer::timeout, this, &Tform1::updateClock);
    m_clockTimer->start();
    m_navigatorTimer = new QTimer(this);
    m_navigatorTimer->setInterval(100);
    // The handler stops the timer first, so each startNavigatorTimer opens the navigator once, on
    // the first tick the event loop delivers.
    connect(m_navigatorTimer, &QTimer::timeout, this, [this] {
        m_navigatorTimer->stop();
        openNavigator();
    });

    // Ctrl+F12 only makes the hidden CD_DRDC item visible; whether it is enabled still follows
    // applyRights.
    auto *importExport = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F12), this);
    importExport->setContext(Qt::WindowShortcut);
    connect(importExport, &QShortcut::activated, this,
            [this] { m_actions.value(QStringLiteral("CD_DRDC"))->setVisible(true); });

    setWindowTitle(Product::BackOfficeTitle + QStringLiteral("  ") + Product::BackOfficeVersion);
    m_operator->setText(QStringLiteral("操作员：") + m_dm.CurrentUserName);
    updateClock();
    // A new shop backs up into the program's own folder until the company form names another,
    // so the close does not warn about a missing folder every evening.
    try {
        CompanyInfo::fillEmptyBackupFolder(m_dm.db(), Maintenance::defaultBackupFolder());
    } catch (const DbError &) {
        // The close's backup warns about the folder then.
    }
    // m_rightsAllow is still empty here, so applyRights enables only items of menus beyond
    // GovernedMenuCount until showEvent calls SetupQX.
    reloadCompany();
    m_dm.loadPriceSettings();
    m_dm.loadScaleBarcodeLayout();
    applyRights();
}

Tform1::~Tform1()
{
    if (MdiTabsInstance == m_tabs)
        MdiTabsInstance = nullptr;
}

QMdiArea *Tform1::mdiArea() const
{
    return m_area;
}

QString Tform1::clockText(const QDateTime &moment)
{
    // The month, day and hour carry no leading zero, and a space separates the time from the
    // weekday.
    return moment.toString(QStringLiteral("yyyy/M/d H:mm:ss ")) + Maintenance::weekdayName(moment.date());
}

void Tform1::updateClock()
{
    m_clock->setText(clockText(Clock::now()));
}

void Tform1::buildTitle()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("titlePanel"));
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, QColor(0x1f, 0x5f, 0xa8));
    pal.setColor(QPalette::WindowText, Qt::white);
    panel->setPalette(pal);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(12, 4, 8, 4);
    m_company = new QLabel(DesignCompanyCaption, panel);
    m_company->setObjectName(QStringLiteral("companyLabel"));
    QFont f = m_company->font();
    f.setPixelSize(22);
    f.setBold(true);
    m_company->setFont(f);
    auto *folder = new QToolButton(panel);
    folder->setObjectName(QStringLiteral("programFolderButton"));
    folder->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    folder->setAutoRaise(true);
    folder->setToolTip(Paths::programFolder());
    folder->setAccessibleName(QStringLiteral("打开程序文件夹"));
    connect(folder, &QToolButton::clicked, this, [] { Launcher::openDocument(Paths::programFolder()); });
    row->addWidget(m_company);
    row->addStretch();
    row->addWidget(folder);
}

void Tform1::buildMenus()
{
    // Menus count from 1; menu n's actions, separators included, land at index n - 1 of
    // m_menuActions, while only named items enter m_actions.
    for (int menu = 1; menu <= MainMenu::MenuCount; ++menu) {
        QMenu *m = menuBar()->addMenu(MainMenu::menuCaptions().at(menu - 1));
        QList<QAction *> actions;
        for (const MainMenu::Item &item : MainMenu::itemsOf(menu)) {
            QAction *a = nullptr;
            if (item.isSeparator()) {
                a = m->addSeparator();
            } else {
                a = m->addAction(item.caption);
                a->setObjectName(item.id);
                a->setVisible(!item.hidden);
                const QString id = item.id;
                connect(a, &QAction::triggered, this, [this, id] { run(id); });
                m_actions.insert(id, a);
            }
            actions.append(a);
        }
        m_menuActions.append(actions);
    }
}

// Menu-item buttons go through clickMenuItem, so a button whose item rights disable does nothing;
// the navigator and exit buttons are not governed by rights.
void Tform1::buildButtonBar()
{
    static const ButtonEntry entries[] = {
        {"采购入库", ButtonEntry::MenuItem, "CD_RKD"},  {"销售出库", ButtonEntry::MenuItem, "CD_XSD"},
        {"销售退货", ButtonEntry::MenuItem, "CD_XTD"},  {"库存明细", ButtonEntry::MenuItem, "CD_KCMX"},
        {"账套备份", ButtonEntry::MenuItem, "CD_ZTBF"}, {"短信群发", ButtonEntry::MenuItem, "CD_DXQF"},
        {"导航窗口", ButtonEntry::Navigator, ""},       {"退出", ButtonEntry::Exit, ""},
    };
    m_buttons = new QToolBar(this);
    m_buttons->setObjectName(QStringLiteral("buttonBar"));
    m_buttons->setMovable(false);
    m_buttons->setOrientation(Qt::Vertical);
    m_buttons->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addToolBar(Qt::LeftToolBarArea, m_buttons);
    for (const ButtonEntry &e : entries) {
        const QString caption = QString::fromUtf8(e.caption);
        QAction *a = m_buttons->addAction(caption);
        switch (e.kind) {
        case ButtonEntry::MenuItem: {
            const QString id = QString::fromLatin1(e.id);
            connect(a, &QAction::triggered, this, [this, id] { clickMenuItem(id); });
            break;
        }
        case ButtonEntry::Navigator:
            connect(a, &QAction::triggered, this, &Tform1::openNavigator);
            break;
        case ButtonEntry::Exit:
            connect(a, &QAction::triggered, this, &QWidget::close);
            break;
        }
        if (QWidget *w = m_buttons->widgetForAction(a))
            w->setMinimumWidth(88);
    }
}

QList<QAction *> Tform1::menuActions(int menu) const
{
    // value() gives an empty list for a menu outside 1..MenuCount; menu 0 reads index -1.
    return m_menuActions.value(menu - 1);
}

bool Tform1::isAvailable(const QString &id) const
{
    return m_builtIn.contains(id) || MenuWindows::isRegistered(id);
}

void Tform1::SetupQX()
{
    // Rebuilt from nothing on every call; when loading fails the error is shown and rights stays
    // empty, so every governed item is denied while the others stay allowed.
    m_rightsAllow.clear();
    std::optional<MenuRights> rights;
    try {
        rights = MenuRights::load(m_dm);
    } catch (const DbError &e) {
        Messages::error(e.text());
    }
    for (const MainMenu::Item &item : MainMenu::items()) {
        if (item.isSeparator())
            continue;
        const bool governed = item.menu <= MainMenu::GovernedMenuCount;
        m_rightsAllow.insert(item.id, !governed || (rights && rights->allows(item.menu, item.index)));
    }
    applyRights();
}

void Tform1::applyRights()
{
    // Before the rights are first read only the help menu is open.
    for (const MainMenu::Item &item : MainMenu::items()) {
        if (item.isSeparator())
            continue;
        // An item SetupQX has not seen is allowed only when its menu is beyond the governed ones.
        const bool allowed = m_rightsAllow.value(item.id, item.menu > MainMenu::GovernedMenuCount);
        // Enabled only when rights allow it and isAvailable finds a built-in handler or a
        // registration for it.
        m_actions.value(item.id)->setEnabled(allowed && isAvailable(item.id));
    }
}

bool Tform1::clickMenuItem(const QString &id)
{
    // Going through the action makes buttons, navigator links and the birthday reminder obey the
    // rights: an unknown or disabled id returns false and runs nothing.
    QAction *a = m_actions.value(id);
    if (!a || !a->isEnabled())
        return false;
    a->trigger();
    return true;
}

void Tform1::run(const QString &id)
{
    // Built-in handlers come first, so a built-in id hides a registered window of the same id.
    if (const auto builtIn = m_builtIn.value(id)) {
        builtIn();
        return;
    }
    showWindow(id);
}

void Tform1::showWindow(const QString &id)
{
    // A registered action runs on every choice and opens no window, so nothing is stored in m_open
    // for it.
    if (const auto action = MenuWindows::action(id)) {
        action(*this);
        return;
    }
    openRegisteredWindow(id);
}

void Tform1::openRegisteredWindow(const QString &id)
{
    // m_open holds QPointers and the sub-window deletes itself on close, so a closed window reads
    // null here and a fresh one is built.
    if (QWidget *open = m_open.value(id)) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(open->parentWidget())) {
            sub->showNormal();
            m_area->setActiveSubWindow(sub);
        }
        open->show();
        open->raise();
        return;
    }
    const auto factory = MenuWindows::window(id);
    if (!factory)
        return;
    QWidget *w = factory(*this);
    if (!w)
        return;
    CaptionBuddies::attach(w);
    m_open.insert(id, w);
    QMdiSubWindow *sub = m_tabs->addMdiForm(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    m_area->setActiveSubWindow(sub);
}

void Tform1::openNavigator()
{
    // Through showWindow, not clickMenuItem, so the navigator opens whatever the rights are.
    showWindow(MenuWindows::NavigatorId);
}

void Tform1::startNavigatorTimer()
{
    m_navigatorTimer->start();
}

void Tform1::reloadCompany()
{
    // Only the first row of BM_GSXX is used; with no row or a database error the record stays
    // empty and the caption keeps its text.
    QSqlRecord company;
    try {
        const auto rows = m_dm.db().rows(QStringLiteral("select * from BM_GSXX"));
        if (!rows.isEmpty())
            company = rows.first();
    } catch (const DbError &) {
        // No company row to show: the design caption and an empty background stay.
    }
    QPixmap picture;
    const QString log = company.value(QStringLiteral("LOG")).toString().trimmed();
    // Only a plain file: a pipe named there would hold the start up.
    if (!log.isEmpty() && Paths::isRegularFile(Paths::resolve(log)))
        picture.load(Paths::resolve(log));
    // The client size follows the picture, 6 narrower and 30 lower: an 800×600 picture gives
    // 794×570, a null picture gives 0, 0.
    m_area->setPicture(picture);
    if (!company.isEmpty())
        m_company->setText(company.value(QStringLiteral("GSMC")).toString());
    // Without a picture the client size comes from the MDI area itself.
    if (picture.isNull())
        m_tabs->setClientSize(0, 0);
    else
        m_tabs->setClientSize(picture.width() - 6, picture.height() - 30);
}

bool Tform1::setBackgroundPicture(const QString &file)
{
    QPixmap picture;
    // An empty name clears the picture and succeeds; a name that is not a plain file, or does not
    // load, returns false and keeps the shown picture. The MDI client size is left as it is.
    if (!file.isEmpty() && (!Paths::isRegularFile(file) || !picture.load(file)))
        return false;
    m_area->setPicture(picture);
    return true;
}

void Tform1::setCompanyName(const QString &name)
{
    m_company->setText(name);
}

void Tform1::askUpgrade()
{
    if (Messages::question(QStringLiteral("升级前需要先退出软件，是否现在退出？"), QStringLiteral("提示"))
        != Messages::Answer::Yes)
        return;
    // Set before close() so closeEvent sees it, and cleared when the close is refused so a later
    // ordinary close does not start the updater.
    m_upgradeOnClose = true;
    // The updater starts from closeEvent once the close has really been accepted.
    if (!close())
        m_upgradeOnClose = false;
}

void Tform1::startProgram(const QString &literal)
{
    Launcher::startFolderProgram(literal);
}

void Tform1::openManual()
{
    const QString manual = Paths::resolve(QStringLiteral("\\操作手册.doc"));
    if (!QFileInfo::exists(manual)) {
        Messages::warning(QStringLiteral("找不到文件：%1").arg(manual));
        return;
    }
    if (!Launcher::openDocument(manual))
        Messages::warning(QStringLiteral("无法打开文件：%1").arg(manual));
}

void Tform1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only the first show reads rights and may open the birthday reminder; later shows skip both.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    SetupQX();
    // SetupQX comes first because clickMenuItem runs nothing for a disabled action, and every
    // governed item is disabled until rights are read.
    if (Settings::isOn(Settings::BirthdayReminderAtLogin))
        clickMenuItem(QStringLiteral("CD_SRTX"));
}

void Tform1::closeEvent(QCloseEvent *event)
{
    // The open windows are asked first: one that refuses (unsaved changes) keeps the program
    // open before anything is asked or written.
    const QList<QMdiSubWindow *> windows = m_area->subWindowList();
    for (QMdiSubWindow *sub : windows) {
        if (!sub->close()) {
            event->ignore();
            return;
        }
    }
    // The sub-windows are already closed when the backup question comes; refusing it keeps the
    // main window open without them.
    if (!Maintenance(m_dm).askBackupOnClose()) {
        event->ignore();
        return;
    }
    event->accept();
    // exchange clears the flag, so the updater starts at most once per accepted close.
    if (std::exchange(m_upgradeOnClose, false))
        startProgram(QStringLiteral("\\UPDate.exe"));
}
