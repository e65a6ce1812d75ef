#pragma once

#include "core/login.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDM_CS;

// The back office's login dialog. Creating it opens the database and the goods library;
// "登 录" checks the user through LoginService.
class Tdl : public QDialog
{
    Q_OBJECT
public:
    explicit Tdl(TDM_CS &dm, QWidget *parent = nullptr);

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
    TDM_CS &m_dm;
    LoginService m_service;
    QLabel *m_picture;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QCheckBox *m_remember;
    QCheckBox *m_birthday;
    QPushButton *m_login;
    QPushButton *m_exit;
};
