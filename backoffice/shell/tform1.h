#pragma once

#include <QMainWindow>

class TDM_CS;

// The back office's main window.
class Tform1 : public QMainWindow
{
    Q_OBJECT
public:
    explicit Tform1(TDM_CS &dm, QWidget *parent = nullptr);

private:
    TDM_CS &m_dm;
};
