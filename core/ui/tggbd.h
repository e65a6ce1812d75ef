#pragma once

#include "core/gridlayout.h"

#include <QDialog>

class Database;
class DataGrid;
class QPushButton;

// "表栏": which columns of a grid are shown and how wide, stored under a layout name. The rows
// are cached until "保存"; closing applies them to the grid whether saved or not.
class TGGBD : public QDialog
{
    Q_OBJECT
public:
    TGGBD(DataGrid *grid, const QString &layoutName, Database &db, QWidget *parent = nullptr);

    GridLayoutModel *rows() const { return m_rows; }
    DataGrid *rowsGrid() const { return m_rowsGrid; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *clearButton() const { return m_clear; }
    QPushButton *exitButton() const { return m_exit; }

    void save();
    void clearRows();

    void done(int result) override;

private:
    DataGrid *m_grid;
    QString m_name;
    Database &m_db;
    GridLayoutModel *m_rows;
    DataGrid *m_rowsGrid;
    QPushButton *m_save;
    QPushButton *m_clear;
    QPushButton *m_exit;
};
