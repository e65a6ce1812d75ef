/*
 * Start-up shared by both programs: prepare() installs Qt's Chinese translation once, sets the
 * window icon and the shared keys, and MessageBoxes sends messages to real boxes for its own
 * lifetime.
 */
#include "core/ui/appstartup.h"

#include "core/messages.h"
#include "core/ui/keyboardrules.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace AppStartup {

namespace {

void installQtTranslations()
{
    // The pointer clears when its translator dies with the application, so a second prepare() adds
    // no second translator.
    static QPointer<QTranslator> installed;
    if (installed)
        return;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
        qWarning("Qt's Chinese translations (qtbase_zh_CN) are missing in %s", qPrintable(folder));
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
}

} // namespace

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 256})
        icon.addFile(QStringLiteral(":/talvoro/icons/talvoro-%1.png").arg(size), QSize(size, size));
    return icon;
}

void prepare()
{
    installQtTranslations();
    QApplication::setWindowIcon(programIcon());
    KeyboardRules::install();
}

MessageBoxes::MessageBoxes()
{
    // A responder already set, such as a test's, stays in place.
    if (!Messages::responder())
        Messages::setResponder(&m_boxes);
}

MessageBoxes::~MessageBoxes()
{
    // Clears only its own responder, never one set by someone else.
    if (Messages::responder() == &m_boxes)
        Messages::setResponder(nullptr);
}

} // namespace AppStartup
