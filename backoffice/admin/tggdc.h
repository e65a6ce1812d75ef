#pragma once

#include <QDialog>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class TDM_CS;

// "数据导入导出": every table of GG_XTB to or from one file each in a folder, as .xlsx workbooks or
// .dat files, adding or replacing rows.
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
    void start();
    void chooseFolder();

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
};
