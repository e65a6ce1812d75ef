/*
 * A rights editor shown as a widget: a combo of employees, one check list per governed menu, and
 * one box per other right. Choosing an employee reloads all of them from RightsStore. save builds
 * an EmployeeRights from the checks and writes it, then reloads so the boxes show what was stored.
 * Check lines and other-right boxes are matched to rights by position, so both sides depend on the
 * order of MainMenu::itemsOf and Rights::otherRights staying the same.
 */
#include "backoffice/admin/tggqx.h"

#include "core/datamodule.h"
#include "core/mainmenu.h"
#include "core/messages.h"
#include "core/rights.h"
#include "core/ui/mditabs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

TGGQX::TGGQX(TDM_CS &dm, QWidget *parent)
    : QWidget(parent)
    , m_dm(dm)
{
    setObjectName(QStringLiteral("GGQX"));
    setWindowTitle(QStringLiteral("权限设置"));

    m_employee = new QComboBox(this);
    m_employee->setObjectName(QStringLiteral("employeeBox"));
    m_employee->setMinimumWidth(160);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("员工："), this));
    top->addWidget(m_employee);
    top->addStretch();

    auto *lists = new QHBoxLayout;
    // Menus are numbered from 1, and list index menu - 1 holds that menu; for example, menu 1 is
    // m_lists[0].
    for (int menu = 1; menu <= MainMenu::GovernedMenuCount; ++menu) {
        auto *column = new QVBoxLayout;
        column->addWidget(new QLabel(MainMenu::menuCaptions().at(menu - 1), this));
        auto *list = new QListWidget(this);
        list->setObjectName(QStringLiteral("menuList%1").arg(menu));
        list->setAccessibleName(MainMenu::menuCaptions().at(menu - 1));
        column->addWidget(list);
        lists->addLayout(column);
        m_lists.append(list);
    }

    auto *group = new QGroupBox(QStringLiteral("其他权限"), this);
    auto *groupLayout = new QVBoxLayout(group);
    for (const Rights::OtherRight &r : Rights::otherRights()) {
        auto *box = new QCheckBox(r.caption, group);
        box->setObjectName(QStringLiteral("right%1").arg(r.code));
        groupLayout->addWidget(box);
        // m_other keeps the order of Rights::otherRights(), which otherRightBox relies on.
        m_other.append(box);
    }
    groupLayout->addStretch();
    lists->addWidget(group);

    m_save = new QPushButton(QStringLiteral("保存[&S]"), this);
    m_exit = new QPushButton(QStringLiteral("退出[&E]"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_exit);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    resize(761, 379);

    // Filled and loaded before the index signal is connected, so construction loads the selected
    // employee exactly once.
    fillEmployees();
    loadEmployee();

    connect(m_employee, &QComboBox::currentIndexChanged, this, [this] { loadEmployee(); });
    connect(m_save, &QPushButton::clicked, this, &TGGQX::save);
    // Inside an MDI subwindow the frame is closed, not only the widget, so no empty frame remains.
    connect(m_exit, &QPushButton::clicked, this, [this] {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
    });
}

QCheckBox *TGGQX::otherRightBox(int code) const
{
    const auto &all = Rights::otherRights();
    // A linear search by code. The box at the same index is returned, or nullptr for an unknown
    // code.
    for (int i = 0; i < all.size(); ++i) {
        if (all.at(i).code == code)
            return m_other.at(i);
    }
    return nullptr;
}

QString TGGQX::employeeCode() const
{
    return m_employee->currentData().toString();
}

QString TGGQX::lineText(const QString &caption)
{
    const int cut = caption.indexOf(QStringLiteral("(&"));
    // For example, "库存明细(&K)" has "(&" at index 4 and becomes "库存明细", while "(&A)" at index 0 or 1
    // is kept whole.
    return cut >= 2 ? caption.left(cut) : caption;
}

void TGGQX::fillEmployees()
{
    QList<RightsStore::Employee> employees;
    try {
        // A database error counts as no employees.
        employees = RightsStore(m_dm.db()).employees();
    } catch (const DbError &) {
    }
    if (employees.isEmpty()) {
        Messages::warning(QStringLiteral("请在“基础资料-员工资料”中输入至少一个有姓名的员工"));
        return;
    }
    // Blocked so that filling and selecting do not trigger loadEmployee; the constructor calls it
    // afterwards.
    QSignalBlocker block(m_employee);
    for (const RightsStore::Employee &e : employees)
        m_employee->addItem(e.name, e.code);
    const int mine = m_employee->findData(m_dm.CurrentUserCode);
    // Starts on the logged-in user when listed, otherwise on the first employee.
    m_employee->setCurrentIndex(mine >= 0 ? mine : 0);
}

void TGGQX::loadEmployee()
{
    // Cleared first, so a failed load leaves no boxes from the previous employee.
    for (QCheckBox *box : m_other)
        box->setChecked(false);
    std::optional<EmployeeRights> row;
    try {
        if (!employeeCode().isEmpty())
            row = RightsStore(m_dm.db()).load(employeeCode());
    } catch (const DbError &e) {
        Messages::error(e.text());
    }
    const EmployeeRights rights = row.value_or(EmployeeRights{});
    for (const Rights::OtherRight &r : Rights::otherRights())
        otherRightBox(r.code)->setChecked(Rights::textGrants(rights.other, r.code));
    for (int menu = 1; menu <= MainMenu::GovernedMenuCount; ++menu) {
        QListWidget *list = m_lists.at(menu - 1);
        list->clear();
        const QString column = rights.menus[menu - 1];
        for (const MainMenu::Item &item : MainMenu::itemsOf(menu)) {
            auto *line = new QListWidgetItem(lineText(item.caption), list);
            line->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            // With no stored row every menu line is unchecked, whatever the default column would
            // allow.
            line->setCheckState(row && Rights::columnAllows(column, MainMenu::token(item)) ? Qt::Checked
                                                                                           : Qt::Unchecked);
        }
    }
    // Saving is possible only when a row was loaded.
    m_save->setEnabled(row.has_value());
}

void TGGQX::save()
{
    EmployeeRights rights;
    rights.code = employeeCode();
    if (rights.code.isEmpty())
        return;
    for (int menu = 1; menu <= MainMenu::GovernedMenuCount; ++menu) {
        QListWidget *list = m_lists.at(menu - 1);
        QString tokens;
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->checkState() == Qt::Checked)
                tokens += Rights::menuToken(menu, i);
        }
        // A menu with no checked line is stored as the text "null", not as an empty string.
        rights.menus[menu - 1] = tokens.isEmpty() ? QStringLiteral("null") : tokens;
    }
    QList<int> codes;
    for (const Rights::OtherRight &r : Rights::otherRights()) {
        if (otherRightBox(r.code)->isChecked())
            codes.append(r.code);
    }
    rights.other = Rights::otherRightsText(codes);
    try {
        // A false return from save means no row matched the code.
        if (!RightsStore(m_dm.db()).save(rights)) {
            Messages::warning(QStringLiteral("该员工已不存在，请重新选择！"));
            return;
        }
    } catch (const DbError &e) {
        Messages::error(e.text());
        return;
    }
    Messages::information(QStringLiteral("保存成功！"), QStringLiteral("提示"));
    loadEmployee();
}

void TGGQX::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (MdiTabsInstance)
        MdiTabsInstance->PlaceMdiForm(this, QStringLiteral("LT"), QString());
}

void TGGQX::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}
