#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

class MainMenuHost;
class QTextBrowser;

// The navigator "导航窗": the shop's own page WYDHCK/index.htm of the program folder, whose
// links open main-menu items by three-digit codes ("ShowForm201" opens the sales window). A
// link never leaves the page; an item disabled by rights, or not built, opens nothing. Pages
// and their pictures are read only from plain files inside the program folder, up to a limit:
// a link to a device (/dev/zero never ends), to another place or to a larger file is refused
// with a message.
class TFORM_Navigator : public QWidget
{
    Q_OBJECT
public:
    explicit TFORM_Navigator(MainMenuHost &host, QWidget *parent = nullptr);

    // The menu item a link code opens; empty for a code not in the table. "900" closes the window.
    static QString menuItemOf(const QString &code);
    static inline const QString CloseCode = QStringLiteral("900");
    static constexpr qint64 MaxPageBytes = 2 << 20;
    static constexpr qint64 MaxPictureBytes = 16 << 20;
    // Why a local file may not be shown (empty when it may), read into `data` when it may.
    static QString refusal(const QUrl &address, qint64 maxBytes, QByteArray *data);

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
    QString m_refusedPage;
};
