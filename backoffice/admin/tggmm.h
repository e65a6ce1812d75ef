/*
 * A fixed dialog where the logged-in user types the old password and the new one twice. Its boxes
 * are exposed through accessors, and confirm is public.
 */
#pragma once

#include <QDialog>

class QLineEdit;
class TDM_CS;

// "修改密码": the logged-in user's own password.
class Tggmm : public QDialog
{
    Q_OBJECT
public:
    explicit Tggmm(TDM_CS &dm, QWidget *parent = nullptr);

    QLineEdit *oldBox() const { return m_old; }
    QLineEdit *newBox() const { return m_new; }
    QLineEdit *repeatBox() const { return m_repeat; }
    void confirm();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TDM_CS &m_dm;
    QLineEdit *m_old;
    QLineEdit *m_new;
    QLineEdit *m_repeat;
};
