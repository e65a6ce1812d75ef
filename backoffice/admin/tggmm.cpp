/*
 * A password dialog for the logged-in user. confirm hands the three box texts and the user's code
 * to PasswordChange::change, then shows the message for its result, or the text of a DbError.
 */
#include "backoffice/admin/tggmm.h"

#include "core/datamodule.h"
#include "core/messages.h"
#include "rules/maintenance/passwordchange.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tggmm::Tggmm(TDM_CS &dm, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
    , m_dm(dm)
{
    // Each password box hides its input and takes at most 12 characters.
    auto box = [] {
        auto *b = new QLineEdit;
        b->setMaxLength(12);
        b->setEchoMode(QLineEdit::Password);
        return b;
    };
    m_old = box();
    m_new = box();
    m_repeat = box();
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("原 密 码："), m_old);
    form->addRow(QStringLiteral("新 密 码："), m_new);
    form->addRow(QStringLiteral("重新输入："), m_repeat);
    auto *ok = new QPushButton(QStringLiteral("确 定"));
    auto *quit = new QPushButton(QStringLiteral("退 出"));
    ok->setAutoDefault(false);
    quit->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &Tggmm::confirm);
    connect(quit, &QPushButton::clicked, this, &QDialog::close);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(quit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(300, 150);
}

void Tggmm::showEvent(QShowEvent *event)
{
    // The title is set on each show, so it names whoever is logged in when the dialog is shown
    // again.
    setWindowTitle(QStringLiteral("修改密码 :") + m_dm.CurrentUserName);
    QDialog::showEvent(event);
}

void Tggmm::confirm()
{
    try {
        const PasswordChange::Result result = PasswordChange::change(m_dm.db(), m_dm.CurrentUserCode, m_old->text(),
                                                                     m_new->text(), m_repeat->text());
        // The boxes keep their text after a result, so a mistyped entry can be corrected and
        // confirmed again.
        Messages::information(PasswordChange::message(result), QStringLiteral("提示："));
    } catch (const DbError &e) {
        Messages::warning(e.text(), QStringLiteral("提示："));
    }
}
