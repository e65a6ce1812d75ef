/*
 * Builds a one-page JSON print template in memory and writes it under PrintFormat, resolved
 * through Paths, so it lands in whichever program folder is current when called.
 */
#include "tests/support/templatefile.h"

#include "core/paths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace TemplateFile {

bool write(const QString &fileName, const QString &detailText, const QString &footerText)
{
    // Each band holds one text object at its top-left corner, 150 wide and 6 high; the band's own
    // height matches the object's.
    auto band = [](const char *type, const QString &text) {
        const QJsonObject object{{"type", "text"}, {"x", 0}, {"y", 0}, {"width", 150}, {"height", 6}, {"text", text}};
        return QJsonObject{{"type", type}, {"height", 6}, {"objects", QJsonArray{object}}};
    };
    const QJsonObject page{{"paper", "A4"},
                           {"orientation", "portrait"},
                           {"margins", QJsonObject{{"left", 10}, {"top", 10}, {"right", 10}, {"bottom", 10}}}};
    const QJsonObject root{{"format", "talvoro-report"},
                           {"version", 1},
                           {"page", page},
                           {"bands", QJsonArray{band("detail", detailText), band("footer", footerText)}}};
    QFile file(Paths::resolve(QStringLiteral("PrintFormat\\") + fileName));
    // Succeeds only when the file opens and at least one byte is written; opening a QFile
    // WriteOnly truncates an existing template of that name.
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(root).toJson()) > 0;
}

} // namespace TemplateFile
