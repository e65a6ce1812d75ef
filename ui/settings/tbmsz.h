#pragma once

#include <QString>
#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TDM_CS;
struct SystemSettings;

// The system settings "系统设置": document switches, cash drawer (with its test), printing, the
// introducer's points, price decimals, the pole display and short numbers, all in [xsd] of
// Default.ini. Each opening reads the file afresh; closing asks nothing. A user without the
// menu right of "系统设置" who reaches it by another door (the sales window's "打印设置") only
// reads it: the boxes are off, and saving and the drawer test are refused.
class TBMSZ : public QWidget
{
    Q_OBJECT
public:
    explicit TBMSZ(TDM_CS &dm, QWidget *parent = nullptr);

    QTabWidget *pages() const { return m_pages; }
    QAction *saveAction() const { return m_save; }
    QAction *exitAction() const { return m_exit; }
    QCheckBox *newDocumentAfterApprovalBox() const { return m_zdkd; }
    QCheckBox *rawReceiptBox() const { return m_gdxp; }
    QCheckBox *openDrawerBox() const { return m_tcqx; }
    QCheckBox *forbidNegativeStockBox() const { return m_nofkc; }
    QCheckBox *focusCustomerBox() const { return m_khsk; }
    QComboBox *drawerPortBox() const { return m_port; }
    QComboBox *drawerBaudBox() const { return m_baud; }
    QComboBox *drawerCommandBox() const { return m_command; }
    QPushButton *testDrawerButton() const { return m_testDrawer; }
    QCheckBox *printWithoutPreviewBox() const { return m_yl; }
    QCheckBox *printAfterPaymentBox() const { return m_skdy; }
    QCheckBox *forbidPrintUnapprovedBox() const { return m_dyqx; }
    QLineEdit *introducerPointsBox() const { return m_points; }
    QComboBox *priceDecimalsBox() const { return m_decimals; }
    QComboBox *poleDisplayModelBox() const { return m_poleModel; }
    QComboBox *poleDisplayPortBox() const { return m_polePort; }
    QCheckBox *shortBillNumbersBox() const { return m_ddh; }

    // Shown when short numbers are ticked while the database is on a server.
    static inline const QString ShortNumbersOnServerText = QStringLiteral(
        "数据库在服务器上（网络版）：短单号不含操作员编号，几台电脑同时开单时会开出相同的单号，请勿勾选！");

    static inline const QString NoRightText = QStringLiteral("您没有权操作，请联系管理员！");

    // Whether the user may change the settings (the menu right of "系统设置", read at opening).
    bool mayChange() const { return m_mayChange; }
    // "保 存[&S]"; false when nothing was written.
    bool save();
    // "测试钱箱": the drawer opened with the three boxes as they stand; nothing is saved. False
    // when refused or the drawer did not open.
    bool testDrawer();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildCommonPage();
    QWidget *buildOtherPage();
    void fill(const SystemSettings &s);
    SystemSettings typed() const;
    // Leaving the introducer box for another box of this window checks its range.
    void focusMoved(QWidget *from, QWidget *to);
    void refuseIntroducerPoints();
    void shortNumbersTicked(bool ticked);

    TDM_CS &m_dm;
    QTabWidget *m_pages;
    QAction *m_save;
    QAction *m_exit;
    QCheckBox *m_zdkd;
    QCheckBox *m_gdxp;
    QCheckBox *m_tcqx;
    QCheckBox *m_nofkc;
    QCheckBox *m_khsk;
    QComboBox *m_port;
    QComboBox *m_baud;
    QComboBox *m_command;
    QPushButton *m_testDrawer;
    QCheckBox *m_yl;
    QCheckBox *m_skdy;
    QCheckBox *m_dyqx;
    QLineEdit *m_points;
    QComboBox *m_decimals;
    QComboBox *m_poleModel;
    QComboBox *m_polePort;
    QCheckBox *m_ddh;
    QString m_openedPoints;
    bool m_refusing = false;
    bool m_mayChange = false;
    bool m_placed = false;
    // The context of the application-wide focus connection. As the last member it goes first,
    // before the widgets are torn down (which moves the focus), so no focus change reaches a
    // window whose destructor has run.
    QObject m_focusWatch;
};
