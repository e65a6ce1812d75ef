#pragma once

#include <QList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class TDM_CS;

// The rights editor "权限设置": one employee's menu rights (four check lists, one line per item
// of each governed main menu) and the eight other rights. Rows are found and saved by employee
// code; the box shows names.
class TGGQX : public QWidget
{
    Q_OBJECT
public:
    explicit TGGQX(TDM_CS &dm, QWidget *parent = nullptr);

    QComboBox *employeeBox() const { return m_employee; }
    QListWidget *menuList(int menu) const { return m_lists.value(menu - 1); }
    QCheckBox *otherRightBox(int code) const;
    QPushButton *saveButton() const { return m_save; }
    QPushButton *exitButton() const { return m_exit; }

    // The code of the employee in the box.
    QString employeeCode() const;
    void save();

    // A check-list line: the caption cut before "(&" when at least two characters precede it.
    static QString lineText(const QString &caption);

signals:
    // The editor closed: the main window applies the menu rights again.
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void fillEmployees();
    void loadEmployee();

    TDM_CS &m_dm;
    QComboBox *m_employee;
    QList<QListWidget *> m_lists;
    QList<QCheckBox *> m_other;
    QPushButton *m_save;
    QPushButton *m_exit;
};
