// The database the installation ships: the schema, the first rows and BM_JP, the pinyin initial
// of every GBK character the code-range table does not cover, taken from ICU's Han-Latin
// transliteration. The schema steps run on it too, so it starts at the latest version.
#include "tools/mkdb/freshdatabase.h"

#include "core/database.h"
#include "core/fileuse.h"
#include "core/gbk.h"
#include "core/schema.h"
#include "core/schemaupgrade.h"
#include "core/textutil.h"

#include <QFile>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>

namespace FreshDatabase {

int write(const QString &target, QString *error)
{
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return -1;
    };
    const QString scratch = target + QStringLiteral(".new");
    QFile::remove(scratch);

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> toLatin(icu::Transliterator::createInstance(
        "Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
    if (U_FAILURE(status) || !toLatin)
        return fail(QStringLiteral("ICU has no Han-Latin transliteration"));

    int pinyinRows = 0;
    {
        Database db(QStringLiteral("freshdb"));
        QString reason;
        if (!db.create(scratch, &reason))
            return fail(reason);
        try {
            Transaction tx(db);
            Schema::create(db);
            Schema::seed(db);
            for (int lead = 0x81; lead <= 0xFE; ++lead) {
                for (int trail = 0x40; trail <= 0xFE; ++trail) {
                    if (trail == 0x7F)
                        continue;
                    if (!TextUtil::PinyinInitialByRange(static_cast<unsigned char>(lead),
                                                        static_cast<unsigned char>(trail)).isNull())
                        continue;
                    const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                    const QString character = Gbk::decode(QByteArray(bytes, 2));
                    if (character.size() != 1 || character.at(0).script() != QChar::Script_Han)
                        continue;
                    icu::UnicodeString u(static_cast<UChar>(character.at(0).unicode()));
                    toLatin->transliterate(u);
                    std::string latin;
                    u.toUTF8String(latin);
                    if (latin.empty())
                        continue;
                    const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(latin[0])));
                    if (first < 'A' || first > 'Z')
                        continue;
                    db.execute(QStringLiteral("insert into BM_JP (MC, JP) values (?, ?)"),
                               {character, QString(QLatin1Char(first))});
                    ++pinyinRows;
                }
            }
            tx.commit();
            if (!SchemaUpgrade::upgrade(db, &reason))
                return fail(reason);
            db.execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            db.execute(QStringLiteral("PRAGMA journal_mode=DELETE"));
        } catch (const DbError &e) {
            return fail(e.text());
        }
        db.close();
    }
    // The scratch's lock goes with its name; the shipped file gets its own where it is opened.
    QFile::remove(FileUse::lockFile(scratch));
    QFile::remove(target);
    if (!QFile::rename(scratch, target))
        return fail(QStringLiteral("cannot write %1").arg(target));
    return pinyinRows;
}

} // namespace FreshDatabase
