#pragma once

#include <QString>

class TDM_CS;

// What the login dialog shows when it opens, from [dl] of the settings.
struct LoginDefaults
{
    QString user;
    QString password;
    bool rememberPassword = true;
    bool birthdayReminder = true;
};

// The login rules shared by both programs' login dialogs: look the name up, compare the
// password, count failures, fill the run values and write [dl] back.
class LoginService
{
public:
    enum class Outcome { EmptyName, UnknownName, WrongPassword, TooManyFailures, DatabaseError, Success };

    explicit LoginService(TDM_CS &dm);

    static LoginDefaults defaults();
    // True while [dl] cs is 0: the dialog saves a desktop shortcut when it is shown.
    static bool firstLogin();

    // One press of the login button. Shows the messages itself; on Success the run values are
    // set and [dl] written.
    Outcome attempt(const QString &user, const QString &password, bool rememberPassword,
                    bool birthdayReminder);

    int failures() const { return m_failures; }

private:
    TDM_CS &m_dm;
    int m_failures = 0;
};
