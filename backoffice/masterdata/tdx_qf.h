#pragma once

#include "rules/sms/smsgateway.h"
#include "rules/sms/smssending.h"

#include <QList>
#include <QWidget>

class DataGrid;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SmsMemberList;
class TDM_CS;

// "短信群发" (TDX_QF): one text message to a list of mobile numbers through the SMS gateway. The
// numbers come from ticked members, a number file or the number box. The window also keeps the
// gateway account of [dxqf], checks a text for forbidden words, shows the balance and changes
// the account password. A gateway call never blocks the back office: while it runs the window's
// buttons are disabled under a busy cursor, and closing the window aborts it.
class TDX_QF : public QWidget
{
    Q_OBJECT
public:
    explicit TDX_QF(TDM_CS &dm, QWidget *parent = nullptr);
    ~TDX_QF() override;

    SmsGateway &gateway() const { return *m_gateway; }
    SmsMemberList &members() const { return *m_members; }
    DataGrid *grid() const { return m_grid; }
    QLineEdit *userBox() const { return m_user; }
    QLineEdit *passwordBox() const { return m_password; }
    QLineEdit *signatureBox() const { return m_signature; }
    QLineEdit *filterBox() const { return m_filter; }
    QCheckBox *birthdayBox() const { return m_birthdaysOnly; }
    QLineEdit *daysBox() const { return m_days; }
    QPlainTextEdit *messageBox() const { return m_message; }
    QLabel *counterLabel() const { return m_counter; }
    QLineEdit *numberBox() const { return m_number; }
    QPlainTextEdit *recipientsBox() const { return m_recipients; }
    // The button with that caption, or null.
    QPushButton *button(const QString &caption) const;
    bool callRunning() const { return m_gateway->busy(); }

    void applyFilter(const QString &text);
    void birthdayFilterClicked();
    void tickAll(bool on);
    void addMemberPhones();
    void importNumbers();
    void importMessage();
    void addNumber();
    void deleteNumberLine();
    void removeDuplicateNumbers();
    void updateCounter();
    void send();
    void checkContent();
    void queryBalance();
    void changePassword();
    void saveAccount();
    void openAccount();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QPushButton *addButton(const QString &caption, void (TDX_QF::*slot)());
    void checkDays(const QString &text);
    // Starts a gateway call with the window busy; `then` gets the reply when the call succeeded,
    // a failure is shown as an error.
    void call(const std::function<bool(SmsGateway::Done)> &start, std::function<void(const QByteArray &)> then);
    void setBusy(bool busy);
    QStringList recipientLines() const;
    // Visible rows of the grid as rows of the member list, last first.
    QList<int> visibleRowsLastFirst() const;

    TDM_CS &m_dm;
    SmsGateway *m_gateway;
    SmsMemberList *m_members;
    SmsSending::Account m_account; // user name and password in use until the window opens again
    DataGrid *m_grid;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QLineEdit *m_signature;
    QLineEdit *m_filter;
    QCheckBox *m_birthdaysOnly;
    QLineEdit *m_days;
    QPlainTextEdit *m_message;
    QLabel *m_counter;
    QLineEdit *m_number;
    QPlainTextEdit *m_recipients;
    QPlainTextEdit *m_terms;
    QList<QPushButton *> m_buttons;
};
