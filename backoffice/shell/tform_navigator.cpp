#include "backoffice/shell/tform_navigator.h"

#include "core/messages.h"
#include "core/paths.h"
#include "core/product.h"
#include "core/ui/keyboardrules.h"
#include "core/ui/mditabs.h"
#include "core/ui/menuwindows.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHash>
#include <QMdiSubWindow>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The page and what it shows (pictures, style sheets) come from the program folder only, each
// read up to its limit; what may not be read shows as missing.
class NavigatorBrowser : public QTextBrowser
{
public:
    using QTextBrowser::QTextBrowser;

    QVariant loadResource(int type, const QUrl &name) override
    {
        // Never an invalid value: the document then reads a local file itself, without a limit.
        const QUrl address = source().isValid() ? source().resolved(name) : name;
        if (!address.isLocalFile())
            return QByteArray("");
        QByteArray data;
        const QString why = TFORM_Navigator::refusal(
            address, type == QTextDocument::ImageResource ? TFORM_Navigator::MaxPictureBytes : TFORM_Navigator::MaxPageBytes,
            &data);
        if (!why.isEmpty()) {
            qWarning().noquote() << "navigator:" << why;
            return QByteArray("");
        }
        return data;
    }
};

} // namespace

QString TFORM_Navigator::refusal(const QUrl &address, qint64 maxBytes, QByteArray *data)
{
    const QString path = address.toLocalFile();
    if (!address.isLocalFile() || !Paths::isInside(path, Paths::programFolder()) || !Paths::isRegularFile(path))
        return QStringLiteral("导航窗只能打开程序文件夹中的页面：%1").arg(path.isEmpty() ? address.toString() : path);
    QString error;
    if (!Paths::readBounded(path, maxBytes, data, &error))
        return error;
    return {};
}

TFORM_Navigator::TFORM_Navigator(MainMenuHost &host, QWidget *parent)
    : QWidget(parent)
    , m_host(host)
{
    setObjectName(QStringLiteral("FORM_Navigator"));
    setWindowTitle(Product::BackOfficeTitle + QStringLiteral(" ") + Product::BackOfficeVersion);
    setToolTip(QStringLiteral("导航窗"));

    m_browser = new NavigatorBrowser(this);
    m_browser->setObjectName(QStringLiteral("navigatorPage"));
    m_browser->setAccessibleName(QStringLiteral("导航窗"));
    m_browser->setOpenLinks(false);
    m_browser->setToolTip(QString());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    resize(702, 495);

    // A missing page leaves the window empty; the page is the shop's, not the program's.
    const QString page = Paths::resolve(QStringLiteral("WYDHCK\\index.htm"));
    if (QFileInfo::exists(page)) {
        QByteArray ignored;
        const QString why = refusal(QUrl::fromLocalFile(page), MaxPageBytes, &ignored);
        if (why.isEmpty())
            m_browser->setSource(QUrl::fromLocalFile(page));
        else
            m_refusedPage = why; // said when the window shows, not while it is made
    }

    connect(m_browser, &QTextBrowser::anchorClicked, this, &TFORM_Navigator::followLink);
    // Only the system menu closes the window otherwise.
    KeyboardRules::closeOnEscape(this);
}

QString TFORM_Navigator::menuItemOf(const QString &code)
{
    static const QHash<QString, QString> items{
        {"101", "CD_RKD"},   {"102", "CD_THD"},    {"105", "CD_RKDCX"},  {"106", "CD_RKDMXCX"},
        {"107", "CD_THDCX"}, {"108", "CD_THDMXCX"}, {"201", "CD_XSD"},    {"202", "CD_XTD"},
        {"205", "CD_XSDCX"}, {"206", "CD_XSDMXCX"}, {"207", "CD_XTDCX"},  {"208", "CD_XTDMXCX"},
        {"301", "CD_KCMX"},  {"302", "CD_PDD"},     {"305", "CD_PDDCX"},  {"401", "CD_ZTBF"},
        {"402", "CD_ZTHF"},  {"403", "CD_MM"},      {"404", "CD_QXSZ"},   {"501", "CD_GSXX"},
        {"502", "CD_KH"},    {"503", "CD_SPLB"},    {"504", "CD_SP"},
    };
    return items.value(code);
}

void TFORM_Navigator::followLink(const QUrl &address)
{
    const QString text = address.toString();
    if (text.contains(QLatin1String("ShowForm"))) {
        const QString code = text.right(3);
        if (code == CloseCode) {
            // After the click has been handled: the page must not go while its event runs.
            QTimer::singleShot(0, this, &TFORM_Navigator::closeWindow);
            return;
        }
        const QString item = menuItemOf(code);
        if (!item.isEmpty())
            m_host.clickMenuItem(item);
        return;
    }
    if (text.contains(QLatin1String("ShowMenu")))
        return;
    const QUrl target = m_browser->source().resolved(address);
    if (!target.isLocalFile()) {
        QDesktopServices::openUrl(target);
        return;
    }
    QByteArray ignored;
    if (const QString why = refusal(target, MaxPageBytes, &ignored); !why.isEmpty()) {
        Messages::warning(why);
        return;
    }
    m_browser->setSource(target);
}

void TFORM_Navigator::closeWindow()
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

void TFORM_Navigator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (std::exchange(m_placed, true))
        return;
    // Only the system menu's close button on the caption.
    PlaceMdiFrameTopLeft(this, Qt::WindowCloseButtonHint, false);
    if (!m_refusedPage.isEmpty())
        QTimer::singleShot(0, this, [why = std::exchange(m_refusedPage, QString())] { Messages::warning(why); });
}
