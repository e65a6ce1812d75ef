#pragma once

#include <QWidget>

class MainMenuHost;

// "关于本软件": the program's title and version; Ctrl+Numpad0 opens the stock detail.
class TGY : public QWidget
{
    Q_OBJECT
public:
    explicit TGY(MainMenuHost *host, QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // Its frame sits at the top left of the client area, 550 by 340, whatever the area's size.
    void showEvent(QShowEvent *event) override;

private:
    void closeWindow();

    MainMenuHost *m_host;
    bool m_placed = false;
};
