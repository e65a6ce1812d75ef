/*
 * Edits the system settings on two tab pages: sales switches, cash drawer and printing on one;
 * introducer points, price decimals, pole display and short numbers on the other. The constructor
 * loads `SystemSettings`, keeps the introducer points as read, fills the boxes and reads the menu
 * right. If the right is missing or cannot be read, every input box is disabled. `typed` turns the
 * boxes back into a `SystemSettings`, and `save` writes it with the opened points. An
 * application-wide focus watch checks the introducer points each time focus leaves that box.
 */
#include "ui/settings/tbmsz.h"

#include "core/database.h"
#include "core/datamodule.h"
#include "core/messages.h"
#include "core/rights.h"
#include "core/settings.h"
#include "core/ui/mditabs.h"
#include "core/ui/toolbuttons.h"
#include "rules/settings/systemsettings.h"
#include "ui/settings/settingswindows.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// `freeText` makes the box editable, so values outside the list can be typed. The drawer boxes use
// it; the decimals and pole-display boxes do not.
QComboBox *listBox(const QStringList &items, bool freeText, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->addItems(items);
    box->setEditable(freeText);
    return box;
}

// Shows a stored text: typed into a box that takes free text; chosen in a plain list, where a
// stored value the list lacks is kept as an extra choice so that saving leaves it as it was.
void showText(QComboBox *box, const QString &text)
{
    // The index is cleared first so that no list entry stays selected while the stored text,
    // listed or not, stands in the edit line.
    if (box->isEditable()) {
        box->setCurrentIndex(-1);
        box->setEditText(text);
        return;
    }
    int index = box->findText(text);
    // Example: the decimals list holds 0–3 and the stored value is "4". It is appended as a fifth
    // item and selected at index 4. An empty stored text is not added: index stays −1,
    // `currentText` is empty, and saving writes empty again.
    if (index < 0 && !text.isEmpty()) {
        box->addItem(text);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

} // namespace

TBMSZ::TBMSZ(TDM_CS &dm, QWidget *parent)
    : QWidget(parent)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("BMSZ"));
    setWindowTitle(QStringLiteral("系统设置"));

    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_save = ToolButtons::add(bar, this, QStringLiteral("保 存[&S]"), {});
    m_exit = ToolButtons::add(bar, this, QStringLiteral("退 出[&E]"), {});

    m_pages = new QTabWidget(this);
    m_pages->addTab(buildCommonPage(), QStringLiteral("常用设置"));
    m_pages->addTab(buildOtherPage(), QStringLiteral("其他设置"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->setSpacing(2);
    layout->addWidget(bar);
    layout->addWidget(m_pages, 1);
    resize(491, 326);

    const SystemSettings stored = SystemSettings::load();
    // The introducer points as read are handed to `save` along with the typed value.
    m_openedPoints = stored.introducerPoints;
    fill(stored);

    // The drawer's port may name a command line that the counter runs for every sale: only a
    // user who holds the menu item may change anything here, whichever door opened it.
    try {
        // `m_mayChange` starts false. A `DbError` leaves it false, so the window opens read-only.
        // Other exceptions are not caught here.
        m_mayChange = Rights::menuItemAllowed(dm, SettingsWindows::SystemSettingsId);
    } catch (const DbError &e) {
        qWarning().noquote() << "system settings opened read-only, rights not read:" << e.text();
    }
    if (!m_mayChange) {
        // `findChildren` searches both pages recursively. Labels and the tab bar stay enabled so
        // the pages can still be browsed. The toolbar is outside `m_pages`, so its actions stay
        // live and `save`/`testDrawer` check the right themselves.
        for (QWidget *box : m_pages->findChildren<QWidget *>()) {
            if (qobject_cast<QCheckBox *>(box) || qobject_cast<QComboBox *>(box) || qobject_cast<QLineEdit *>(box)
                || qobject_cast<QPushButton *>(box))
                box->setEnabled(false);
        }
    }

    connect(m_save, &QAction::triggered, this, &TBMSZ::save);
    connect(m_exit, &QAction::triggered, this, [this] {
        // Inside the MDI area the sub-window frame is the parent. Closing only this widget would
        // leave an empty frame, so the frame itself is closed.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
    });
    connect(m_testDrawer, &QPushButton::clicked, this, &TBMSZ::testDrawer);
    // `clicked` is emitted only by the user, not by `setChecked`, so filling a stored tick in
    // `fill` raises no warning.
    connect(m_ddh, &QCheckBox::clicked, this, &TBMSZ::shortNumbersTicked);
    // `focusChanged` fires for every focus move in the application; `focusMoved` filters out all
    // but leaving the points box.
    connect(qApp, &QApplication::focusChanged, &m_focusWatch, [this](QWidget *from, QWidget *to) { focusMoved(from, to); });
}

QWidget *TBMSZ::buildCommonPage()
{
    auto *page = new QWidget(this);

    auto *sales = new QGroupBox(QStringLiteral("销售单设置"), page);
    auto *salesLayout = new QVBoxLayout(sales);
    m_zdkd = new QCheckBox(QStringLiteral("审核后自动新增单据"), sales);
    m_gdxp = new QCheckBox(QStringLiteral("使用固定打印格式"), sales);
    m_tcqx = new QCheckBox(QStringLiteral("审核后弹出钱箱"), sales);
    m_nofkc = new QCheckBox(QStringLiteral("禁止负库存销售"), sales);
    m_khsk = new QCheckBox(QStringLiteral("开单后刷卡选择客户"), sales);
    // Tight enough that the page fits the window's fixed size.
    salesLayout->setContentsMargins(6, 2, 6, 2);
    salesLayout->setSpacing(2);
    for (QCheckBox *box : {m_zdkd, m_gdxp, m_tcqx, m_nofkc, m_khsk})
        salesLayout->addWidget(box);
    salesLayout->addStretch();

    auto *drawer = new QGroupBox(QStringLiteral("钱箱设置"), page);
    auto *drawerLayout = new QGridLayout(drawer);
    m_port = listBox({"LPT1", "LPT2", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "指令"}, true, drawer);
    m_baud = listBox({"1800", "4800", "9600", "19200"}, true, drawer);
    m_command = listBox({"01:chr(27)+'p'+chr(7)", "02:Chr(27)+'p'+Chr(0)+Chr(17)+Chr(8)",
                         "03:Chr(27)+'p'+Chr(0)+Chr(5)+Chr(255)", "04:Chr(27)+'p'+Chr(0)+Chr(50)+Chr(200)",
                         "05:Chr(27)+'p'+Chr(0)+Chr(60)+Chr(255)", "06:Chr(27)+'p'+Chr(0)+Chr(60)+Chr(240)",
                         "07:Chr(27)+'p'+Chr(0)+Chr(100)+Chr(150)"},
                        true, drawer);
    // The box sizes to sixteen characters instead of widening to the longest command.
    m_command->setMinimumContentsLength(16);
    m_command->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_testDrawer = new QPushButton(QStringLiteral("测试钱箱"), drawer);
    m_testDrawer->setAutoDefault(false);
    drawerLayout->addWidget(new QLabel(QStringLiteral("端口："), drawer), 0, 0);
    drawerLayout->addWidget(m_port, 0, 1);
    drawerLayout->addWidget(new QLabel(QStringLiteral("波特率："), drawer), 0, 2);
    drawerLayout->addWidget(m_baud, 0, 3);
    drawerLayout->addWidget(new QLabel(QStringLiteral("指令："), drawer), 1, 0);
    drawerLayout->addWidget(m_command, 1, 1, 1, 3);
    drawerLayout->addWidget(m_testDrawer, 2, 3);

    auto *print = new QGroupBox(QStringLiteral("打印设置"), page);
    auto *printLayout = new QHBoxLayout(print);
    printLayout->setContentsMargins(6, 2, 6, 2);
    m_yl = new QCheckBox(QStringLiteral("不预览直接打印"), print);
    m_skdy = new QCheckBox(QStringLiteral("收款确认后打印"), print);
    m_dyqx = new QCheckBox(QStringLiteral("未审核单据禁止打印"), print);
    printLayout->addWidget(m_yl);
    printLayout->addWidget(m_skdy);
    printLayout->addWidget(m_dyqx);
    printLayout->addStretch();

    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setSpacing(4);
    grid->addWidget(sales, 0, 0);
    grid->addWidget(drawer, 0, 1);
    grid->addWidget(print, 1, 0, 1, 2);
    // The drawer column takes the spare width and the top row the spare height, leaving the print
    // row at its hint.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);
    return page;
}

QWidget *TBMSZ::buildOtherPage()
{
    auto *page = new QWidget(this);
    m_points = new QLineEdit(page);
    m_points->setMaximumWidth(80);
    m_points->setAccessibleName(QStringLiteral("介绍新客户获得积分"));
    auto *pointsRow = new QHBoxLayout;
    pointsRow->addWidget(m_points);
    pointsRow->addWidget(new QLabel(QStringLiteral("积分"), page));
    pointsRow->addStretch();

    m_decimals = listBox({"0", "1", "2", "3"}, false, page);
    m_decimals->setMinimumWidth(80);
    auto *decimalsRow = new QHBoxLayout;
    decimalsRow->addWidget(m_decimals);
    decimalsRow->addStretch();

    auto *pole = new QGroupBox(QStringLiteral("顾客显示屏设置"), page);
    auto *poleLayout = new QFormLayout(pole);
    // Pole-display fields keep their size hint instead of stretching across the group.
    poleLayout->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    m_poleModel = listBox({"无顾显", "DIY PD-LED8", "LANPOS IC-851"}, false, pole);
    m_polePort = listBox({"COM1", "COM2"}, false, pole);
    m_poleModel->setMinimumWidth(150);
    m_polePort->setMinimumWidth(150);
    poleLayout->addRow(QStringLiteral("型号："), m_poleModel);
    poleLayout->addRow(QStringLiteral("端口："), m_polePort);

    m_ddh = new QCheckBox(QStringLiteral("使用短单号（网络版请勿勾选）"), page);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("介绍新客户获得"), pointsRow);
    form->addRow(QStringLiteral("单价小数位："), decimalsRow);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addLayout(form);
    layout->addWidget(pole);
    layout->addWidget(m_ddh);
    layout->addStretch();
    return page;
}

void TBMSZ::fill(const SystemSettings &s)
{
    m_zdkd->setChecked(s.newDocumentAfterApproval);
    m_gdxp->setChecked(s.rawReceipt);
    m_tcqx->setChecked(s.openDrawerAfterSale);
    m_nofkc->setChecked(s.forbidNegativeStock);
    m_khsk->setChecked(s.focusCustomerOnNew);
    showText(m_port, s.drawerPort);
    showText(m_baud, s.drawerBaud);
    showText(m_command, s.drawerCommand);
    m_yl->setChecked(s.printWithoutPreview);
    m_skdy->setChecked(s.printAfterPayment);
    m_dyqx->setChecked(s.forbidPrintUnapproved);
    m_points->setText(s.introducerPoints);
    showText(m_decimals, s.priceDecimals);
    showText(m_poleModel, s.poleDisplayModel);
    showText(m_polePort, s.poleDisplayPort);
    m_ddh->setChecked(s.shortBillNumbers);
}

// Starts from a default `SystemSettings`, so any member not set here is saved at its default.
// Every field handled in `fill` needs its counterpart here.
SystemSettings TBMSZ::typed() const
{
    SystemSettings s;
    s.newDocumentAfterApproval = m_zdkd->isChecked();
    s.rawReceipt = m_gdxp->isChecked();
    s.openDrawerAfterSale = m_tcqx->isChecked();
    s.forbidNegativeStock = m_nofkc->isChecked();
    s.focusCustomerOnNew = m_khsk->isChecked();
    // For editable boxes this is the edit text. For plain lists it is the selected item, or empty
    // at index −1.
    s.drawerPort = m_port->currentText();
    s.drawerBaud = m_baud->currentText();
    s.drawerCommand = m_command->currentText();
    s.printWithoutPreview = m_yl->isChecked();
    s.printAfterPayment = m_skdy->isChecked();
    s.forbidPrintUnapproved = m_dyqx->isChecked();
    s.introducerPoints = m_points->text();
    s.priceDecimals = m_decimals->currentText();
    s.poleDisplayModel = m_poleModel->currentText();
    s.poleDisplayPort = m_polePort->currentText();
    s.shortBillNumbers = m_ddh->isChecked();
    return s;
}

bool TBMSZ::save()
{
    // The boxes are disabled, but the toolbar action is not, so the right is checked again here.
    if (!m_mayChange) {
        Messages::plain(NoRightText);
        return false;
    }
    // A tool button takes no focus, so the introducer box may not have been left yet.
    QString reason;
    switch (typed().save(m_dm, m_openedPoints, &reason)) {
    case SystemSettings::SaveResult::IntroducerPointsRefused:
        // Nothing is written; the box is reset and shown for correction.
        refuseIntroducerPoints();
        return false;
    case SystemSettings::SaveResult::FileNotWritten:
        Messages::error(QStringLiteral("无法写入设置文件：") + Settings::file() + QLatin1Char('\n') + reason);
        return false;
    case SystemSettings::SaveResult::Saved:
        break;
    }
    Messages::plain(QStringLiteral("保存成功！"));
    return true;
}

bool TBMSZ::testDrawer()
{
    if (!m_mayChange) {
        Messages::plain(NoRightText);
        return false;
    }
    // The three boxes are copied into the data module's drawer fields before `OpenCashDrawer` is
    // called. The settings file is not touched.
    m_dm.DrawerPort = m_port->currentText();
    m_dm.DrawerCommand = m_command->currentText();
    m_dm.DrawerBaud = m_baud->currentText();
    return m_dm.OpenCashDrawer();
}

// A short number leaves out the employee code that keeps the numbers of two users apart; on a
// server several desktops draw numbers at once.
void TBMSZ::shortNumbersTicked(bool ticked)
{
    // Only a warning: the tick stays. No warning is given when the database is closed.
    if (ticked && m_dm.db().isOpen() && m_dm.db().isServer())
        Messages::plain(ShortNumbersOnServerText);
}

void TBMSZ::focusMoved(QWidget *from, QWidget *to)
{
    // Reacts only when focus leaves the points box for a widget inside this window. Focus leaving
    // the application (`to` null) or going to another window is ignored, as is any move during a
    // refusal.
    if (from != m_points || !to || !isAncestorOf(to) || m_refusing)
        return;
    if (!SystemSettings::introducerPointsInRange(m_points->text()))
        refuseIntroducerPoints();
}

void TBMSZ::refuseIntroducerPoints()
{
    // The message box and `setFocus` both move the focus. The flag keeps those moves from starting
    // a second refusal.
    m_refusing = true;
    Messages::plain(SystemSettings::IntroducerPointsRangeText);
    m_points->setText(QStringLiteral("1"));
    // The box's parent is the "其他设置" page, so a refusal during a save from the first tab brings
    // that page forward.
    m_pages->setCurrentWidget(m_points->parentWidget());
    m_points->setFocus();
    m_refusing = false;
}

void TBMSZ::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Same once-only placement as the scale window, but with minimise and close hints only.
    if (std::exchange(m_placed, true))
        return;
    PlaceMdiFrameTopLeft(this, Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint, true);
}
