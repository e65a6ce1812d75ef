#pragma once

#include "core/login.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDM_CS;

// The login dialog of both programs: "\log.jpg", name and password, "记住密码",
// "自动打开生日提醒", "登 录" through LoginService and "退 出". Creating it opens the database; a
// database server that could not be reached then is tried again at each "登 录", and its message
// shown again while it still does not answer. Each program's dialog is this one with its own
// caption and size.
class LoginDialog : public QDialog
{
    Q_OBJECT
public:
    struct Program
    {
        QString title;   // the caption is title + " " + version; also the desktop entry's name
        QString version;
        QSize size;
        bool opensGoodsLibrary = false;
    };

    LoginDialog(TDM_CS &dm, const Program &program, QWidget *parent = nullptr);

    QLineEdit *userBox() const { return m_user; }
    QLineEdit *passwordBox() const { return m_password; }
    QCheckBox *rememberBox() const { return m_remember; }
    QCheckBox *birthdayBox() const { return m_birthday; }
    QPushButton *loginButton() const { return m_login; }
    QPushButton *exitButton() const { return m_exit; }
    QLabel *picture() const { return m_picture; }
    LoginService &service() { return m_service; }

    void login();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool serverReached();

    TDM_CS &m_dm;
    Program m_program;
    LoginService m_service;
    QLabel *m_picture;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QCheckBox *m_remember;
    QCheckBox *m_birthday;
    QPushButton *m_login;
    QPushButton *m_exit;
};
