#pragma once

#include "core/choosertargets.h"

#include <QHash>
#include <QVariantMap>
#include <QWidget>

class MainMenuHost;
class QLineEdit;
class QPushButton;
class QToolButton;
class TDM_CS;

// Company information "公司信息" (TBM_GSXX): the one record of BM_GSXX. Closing it shows the
// stored background picture and company name in the main window.
class TBM_GSXX : public QWidget, public SupplierChooserTarget, public CustomerChooserTarget
{
    Q_OBJECT
public:
    // `host` is the main window that closing refreshes (none: nothing is refreshed).
    TBM_GSXX(TDM_CS &dm, MainMenuHost *host, QWidget *parent = nullptr);

    // The box of a column of BM_GSXX ("GSMC", "MR_GHS", "XJF", ...).
    QLineEdit *box(const QString &field) const { return m_boxes.value(field); }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *exitButton() const { return m_exit; }
    QPushButton *supplierButton() const { return m_supplierButton; }
    QPushButton *customerButton() const { return m_customerButton; }
    QToolButton *pictureButton() const { return m_pictureButton; }
    QToolButton *folderButton() const { return m_folderButton; }

    // " 保 存": "保存成功！    ", or the reason nothing was stored.
    bool save();
    void chooseSupplier();
    void chooseCustomer();
    void choosePicture();
    void chooseFolder();
    // " 退 出": closes the window and its frame.
    bool closeWindow();

    // SupplierChooserTarget, CustomerChooserTarget ("TGSXX")
    void setSupplierCode(const QString &code) override;
    void setSupplierName(const QString &name) override;
    void setCustomerCode(const QString &code) override;
    void setCustomerName(const QString &name) override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void load();
    void checkCode(QLineEdit *code, QLineEdit *name, bool supplier);
    void checkPoints();
    void refreshMainWindow();
    QLineEdit *addBox(const QString &field);

    TDM_CS &m_dm;
    MainMenuHost *m_host;
    QHash<QString, QLineEdit *> m_boxes;
    QVariantMap m_stored; // the record as last loaded or saved
    QPushButton *m_save;
    QPushButton *m_exit;
    QPushButton *m_supplierButton;
    QPushButton *m_customerButton;
    QToolButton *m_pictureButton;
    QToolButton *m_folderButton;
    TargetRegistration<SupplierChooserTarget> m_supplierTag;
    TargetRegistration<CustomerChooserTarget> m_customerTag;
    bool m_placed = false;
};
