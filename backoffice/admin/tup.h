#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;
class QWidget;
class TDM_CS;

// "账套升级": runs the upgrade script line by line; Ctrl+F12 shows the script with its ticks.
class Tup : public QDialog
{
    Q_OBJECT
public:
    explicit Tup(TDM_CS &dm, QWidget *parent = nullptr);

    QListWidget *scriptList() const { return m_list; }
    QWidget *scriptPanel() const { return m_panel; }
    void start();
    void revealScript();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TDM_CS &m_dm;
    QWidget *m_panel;
    QListWidget *m_list;
};
