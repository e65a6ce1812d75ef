// Default.ini as another program or a hand left it.
#include "core/inifile.h"
#include "tests/fuzz/fuzzsupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Each input replaces the whole file, so the reader sees nothing but the fuzzed bytes.
    IniFile ini(fuzzFile(".ini", data, size));
    for (const char *section : {"pg", "dl", "xsd", "Title"}) {
        const QString name = QLatin1String(section);
        for (const QString &key : ini.keys(name)) {
            // Every key listed for a section must be found again by contains() and hold at most
            // 2047 characters; either failure aborts.
            if (!ini.contains(name, key) || ini.value(name, key).size() > 2047)
                std::abort();
        }
    }
    ini.setValue(QStringLiteral("pg"), QStringLiteral("host"), QStringLiteral("db"));
    // Unless problem() reports the file unusable, the value just written must read back under
    // upper-case names.
    if (ini.problem().isEmpty() && ini.value(QStringLiteral("PG"), QStringLiteral("HOST")) != QLatin1String("db"))
        std::abort();
    ini.remove(QStringLiteral("pg"), QStringLiteral("host"));
    return 0;
}
