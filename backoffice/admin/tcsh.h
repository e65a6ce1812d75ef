#pragma once

#include <QDialog>

class QPushButton;
class TDM_CS;

// "帐套初始化": empties the business documents, or the documents with the basic data. Each button
// runs at once; everything happens in one transaction, so a refusal leaves the data as it was.
class TCSH : public QDialog
{
    Q_OBJECT
public:
    explicit TCSH(TDM_CS &dm, QWidget *parent = nullptr);

    QPushButton *documentsButton() const { return m_documents; }
    QPushButton *everythingButton() const { return m_everything; }

private:
    void initialise(bool everything);

    TDM_CS &m_dm;
    QPushButton *m_documents;
    QPushButton *m_everything;
};
