#pragma once

#include "ui/printformats/printformattable.h"

#include <QDialog>

#include <functional>
#include <memory>

class Database;
class QPushButton;
class QTableWidget;

// "打印格式设置": binds a print code to its template file and opens the designer.
class TGG_DJ : public QDialog
{
    Q_OBJECT
public:
    explicit TGG_DJ(Database &db, QWidget *parent = nullptr);
    ~TGG_DJ() override;

    // Shows the rows of `code` in `db` modally (through a handler tests replace). The caller sets
    // PrintFormatCaller first when it is a front-counter screen ("Q").
    static void showForCode(Database &db, const QString &code, QWidget *parent = nullptr);
    using ShowHandler = std::function<void(const QString &code)>;
    static void setShowHandler(ShowHandler handler);

    // Set by the caller before showing; "H" once the dialog closes.
    static QString PrintFormatCaller;

    // Opens the rows of `code`. A code without a row shows an empty grid.
    void load(const QString &code);
    PrintFormatTable &table() { return m_table; }
    QTableWidget *grid() const { return m_grid; }

    // The ellipsis of "位置" on the current row.
    void chooseFile();
    void design();
    bool save(bool quiet = false);

    QPushButton *exitButton() const { return m_exit; }
    QPushButton *designButton() const { return m_design; }
    QPushButton *saveButton() const { return m_save; }

public slots:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    class Delegate;
    friend class Delegate;
    void fillGrid();
    void commitEditor();

    PrintFormatTable m_table;
    QTableWidget *m_grid = nullptr;
    Delegate *m_delegate = nullptr;
    QPushButton *m_exit = nullptr;
    QPushButton *m_design = nullptr;
    QPushButton *m_save = nullptr;
    bool m_filling = false;
};
