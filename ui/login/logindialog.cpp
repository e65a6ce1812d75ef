/*
 * Shows a login form above a logo, or above a painted title banner when the logo file is missing.
 * It fills the form from LoginService's saved defaults and opens the database when built. login
 * checks that the database is reachable, then lets LoginService judge the attempt and maps each
 * outcome to closing the dialog or to focus on the refused box. An event filter on the inputs and
 * buttons, with keyPressEvent, turns Enter into "move to the next box" except on the two buttons.
 */
#include "ui/login/logindialog.h"

#include "core/datamodule.h"
#include "core/launcher.h"
#include "core/messages.h"
#include "core/paths.h"
#include "core/ui/captionbuddies.h"
#include "core/ui/wholetextentry.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shown when "\log.jpg" is missing.
QPixmap builtInPicture(const QString &title)
{
    // Draws a banner the size of the label with the program title centred in bold white.
    QPixmap pm(470, 72);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 470, 72);
    g.setColorAt(0, QColor(0x1f, 0x5f, 0xa8));
    g.setColorAt(1, QColor(0x6f, 0xa8, 0xdc));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(24);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, title);
    return pm;
}

} // namespace

LoginDialog::LoginDialog(TDM_CS &dm, const Program &program, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_dm(dm)
    , m_program(program)
    , m_service(dm)
{
    setObjectName(QStringLiteral("dl"));
    setFixedSize(program.size);

    m_picture = new QLabel(this);
    m_picture->setFixedHeight(72);
    m_picture->setScaledContents(true);
    // The painted banner is set first and stays, drawn disabled, when the logo file cannot be
    // loaded.
    m_picture->setPixmap(builtInPicture(program.title));
    const QPixmap logo(Paths::resolve(QStringLiteral("\\log.jpg")));
    if (logo.isNull())
        m_picture->setEnabled(false);
    else
        m_picture->setPixmap(logo);

    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("userBox"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("passwordBox"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    auto *hint = new QLabel(QStringLiteral("初始密码：登录名称用\"sa\"，登录密码是735"), this);
    m_remember = new QCheckBox(QStringLiteral("记住密码"), this);
    m_birthday = new QCheckBox(QStringLiteral("自动打开生日提醒"), this);
    m_login = new QPushButton(QStringLiteral("登 录"), this);
    m_exit = new QPushButton(QStringLiteral("退 出"), this);
    m_login->setAutoDefault(false);
    m_exit->setAutoDefault(false);

    auto *form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("登录名称："), this), 0, 0);
    form->addWidget(m_user, 0, 1);
    form->addWidget(m_remember, 0, 2);
    form->addWidget(new QLabel(QStringLiteral("登录密码："), this), 1, 0);
    form->addWidget(m_password, 1, 1);
    form->addWidget(m_birthday, 1, 2);
    form->addWidget(hint, 2, 0, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_login);
    buttons->addWidget(m_exit);
    form->addLayout(buttons, 3, 0, 1, 3);
    form->setContentsMargins(16, 6, 16, 8);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_picture);
    layout->addLayout(form);
    CaptionBuddies::attach(this);

    // The saved name, password and both check boxes come from LoginService before the user types
    // anything.
    const LoginDefaults d = LoginService::defaults();
    m_user->setText(d.user);
    m_password->setText(d.password);
    m_remember->setChecked(d.rememberPassword);
    m_birthday->setChecked(d.birthdayReminder);

    QString error;
    // A failure here is shown but does not stop the dialog. serverReached tries again at each
    // login.
    if (!m_dm.openMainDatabase(&error))
        Messages::error(error, QStringLiteral("错误"));
    // The goods library opens only for programs that ask for it, and its result is not checked
    // here.
    if (program.opensGoodsLibrary)
        m_dm.openGoodsLibrary();

    setWindowTitle(program.title + QLatin1Char(' ') + program.version);

    // Every box and button gets the filter, so Enter is handled the same way wherever the focus
    // sits.
    for (QWidget *w : {static_cast<QWidget *>(m_user), static_cast<QWidget *>(m_password),
                       static_cast<QWidget *>(m_remember), static_cast<QWidget *>(m_birthday),
                       static_cast<QWidget *>(m_login), static_cast<QWidget *>(m_exit)})
        w->installEventFilter(this);

    connect(m_login, &QPushButton::clicked, this, &LoginDialog::login);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
}

bool LoginDialog::serverReached()
{
    // A database that is already open is used as is. Otherwise each call reopens it and shows the
    // error again while it still fails.
    if (m_dm.db().isOpen())
        return true;
    QString error;
    if (m_dm.openMainDatabase(&error))
        return true;
    Messages::error(error, QStringLiteral("错误"));
    return false;
}

void LoginDialog::login()
{
    if (!serverReached())
        return;
    // TooManyFailures closes the dialog as cancelled. DatabaseError leaves the dialog as it is,
    // and no message is shown here.
    switch (m_service.attempt(m_user->text(), m_password->text(), m_remember->isChecked(),
                              m_birthday->isChecked())) {
    case LoginService::Outcome::Success:
        accept();
        break;
    case LoginService::Outcome::TooManyFailures:
        reject();
        break;
    // The refused text selected: the name or password typed next replaces it.
    case LoginService::Outcome::EmptyName:
    case LoginService::Outcome::UnknownName:
        WholeTextEntry::takeFocus(m_user);
        break;
    case LoginService::Outcome::WrongPassword:
        WholeTextEntry::takeFocus(m_password);
        break;
    case LoginService::Outcome::DatabaseError:
        break;
    }
}

void LoginDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The shortcut is saved on every show for which firstLogin is true. Its result is ignored, as
    // the comment inside says.
    if (LoginService::firstLogin()) {
        // A shortcut that cannot be saved is not worth a message.
        Launcher::saveDesktopShortcut(m_program.title, QCoreApplication::applicationFilePath(),
                                      Paths::programFolder(), QStringLiteral(":/talvoro/icons/talvoro-256.png"));
    }
}

bool LoginDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The key is consumed in every branch, so QDialog never sees Enter from a filtered widget.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter moves on, as in every form of the system; the button under focus still acts.
            if (watched == m_login) {
                login();
                return true;
            }
            if (watched == m_exit) {
                reject();
                return true;
            }
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void LoginDialog::keyPressEvent(QKeyEvent *event)
{
    // Catches Enter that reaches the dialog itself, outside the filtered widgets, so QDialog's own
    // Enter handling never runs.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}
