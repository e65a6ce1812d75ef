#pragma once

#include <QDialog>

class QPlainTextEdit;
class TDM_CS;

// "数据分析工具": a statement box over a result box; Enter runs the statement.
class TSQL_YJ : public QDialog
{
    Q_OBJECT
public:
    explicit TSQL_YJ(TDM_CS &dm, QWidget *parent = nullptr);

    QPlainTextEdit *statementBox() const { return m_statement; }
    QPlainTextEdit *resultBox() const { return m_result; }
    void execute();
    void openFile();
    void saveFile();
    void clearFocusedBox();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TDM_CS &m_dm;
    QPlainTextEdit *m_statement;
    QPlainTextEdit *m_result;
    QString m_file;
    bool m_statementHadFocus = false;
};
