#pragma once

#include "rules/members/pointscorrection.h"

#include <QWidget>

class MainMenuHost;
class QDateEdit;
class QLineEdit;
class QPushButton;
class TDM_CS;

// The points correction "积分修改" (TJFXG) of the member in PointsAdjustMember: a stay-on-top
// window, opened only from the members editor.
class TJFXG : public QWidget
{
    Q_OBJECT
public:
    explicit TJFXG(TDM_CS &dm, QWidget *parent = nullptr);
    ~TJFXG() override;

    // The open window, if any.
    static TJFXG *current();
    // Creates the window for PointsAdjustMember, or brings the open one forward (it keeps its
    // member).
    static void showFor(MainMenuHost &host);

    const PointsCorrection &correction() const { return m_correction; }
    QLineEdit *numberBox() const { return m_number; }
    QLineEdit *memberCodeBox() const { return m_code; }
    QLineEdit *memberNameBox() const { return m_name; }
    QLineEdit *beforeBox(int i) const { return m_before[i]; }
    QLineEdit *afterBox(int i) const { return m_after[i]; }
    QPushButton *clearButton() const { return m_clear; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *closeButton() const { return m_close; }

    // The hidden "新增[&A]": draws a number and fills the boxes.
    void newNumber();
    // "清空积分".
    void clearPoints();
    // "确 定".
    void confirm();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TDM_CS &m_dm;
    PointsCorrection m_correction;
    QLineEdit *m_number;
    QDateEdit *m_date;
    QLineEdit *m_code;
    QLineEdit *m_name;
    QLineEdit *m_before[3];
    QLineEdit *m_after[3];
    QPushButton *m_clear;
    QPushButton *m_confirm;
    QPushButton *m_close;
};
