#pragma once

#include <QDialog>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class TDM_CS;

// "数据导入导出": every table of GG_XTB to or from one file each in a folder, as .xlsx workbooks or
// .dat files, adding or replacing rows. While the database is on a server it also offers to copy
// a shop's whole database file onto the server (see Maintenance::copyFileToServer).
class TGGDC : public QDialog
{
    Q_OBJECT
public:
    explicit TGGDC(TDM_CS &dm, QWidget *parent = nullptr);

    QLineEdit *folderBox() const { return m_folder; }
    QRadioButton *addChoice() const { return m_add; }
    QRadioButton *replaceChoice() const { return m_replace; }
    QRadioButton *exportChoice() const { return m_export; }
    QRadioButton *excelChoice() const { return m_excel; }
    QRadioButton *datChoice() const { return m_dat; }
    QProgressBar *progressBar() const { return m_progress; }
    QPushButton *copyToServerButton() const { return m_copyToServer; }
    void start();
    void chooseFolder();
    // "复制数据库文件到服务器": asks for the file and whether to replace the server's data with it.
    void copyFileToServer();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void saveFolder();

    TDM_CS &m_dm;
    QLineEdit *m_folder;
    QRadioButton *m_add;
    QRadioButton *m_replace;
    QRadioButton *m_export;
    QRadioButton *m_excel;
    QRadioButton *m_dat;
    QProgressBar *m_progress;
    QPushButton *m_copyToServer;
};
