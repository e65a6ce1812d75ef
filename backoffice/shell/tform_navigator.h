#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

class MainMenuHost;
class QTextBrowser;

// The navigator "导航窗": the shop's own page WYDHCK/index.htm of the program folder, whose
// links open main-menu items by three-digit codes ("ShowForm201" opens the sales window). A
// link never leaves the page; an item disabled by rights, or not built, opens nothing.
class TFORM_Navigator : public QWidget
{
    Q_OBJECT
public:
    explicit TFORM_Navigator(MainMenuHost &host, QWidget *parent = nullptr);

    // The menu item a link code opens; empty for a code not in the table. "900" closes the window.
    static QString menuItemOf(const QString &code);
    static inline const QString CloseCode = QStringLiteral("900");

    QTextBrowser *browser() const { return m_browser; }
    // What a click on a link of the page does.
    void followLink(const QUrl &address);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void closeWindow();

    MainMenuHost &m_host;
    QTextBrowser *m_browser;
    bool m_placed = false;
};
