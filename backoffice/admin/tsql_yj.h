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

    // The console reads and writes every table, the passwords and rights in BM_YG too: only who
    // may set rights already opens it (the administrator, or the menu right of "权限设置").
    static inline const QString RightsEditorId = QStringLiteral("CD_QXSZ");
    static inline const QString NoRightText = QStringLiteral("您没有权操作，请联系管理员！");
    // By the employee row read now. Throws DbError.
    static bool mayOpen(TDM_CS &dm);

    // Every showing asks mayOpen() first, whichever door calls it; refused, the window stays
    // hidden and the user is told why.
    void setVisible(bool visible) override;
    // Modal showing goes through the same check; refused, it returns Rejected at once.
    int exec() override;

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
