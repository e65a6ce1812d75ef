#include "bench/support/benchshop.h"

#include "bench/support/benchdb.h"
#include "core/clock.h"
#include "core/datamodule.h"
#include "core/paths.h"
#include "core/settings.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>

BenchShop::BenchShop() = default;
BenchShop::~BenchShop() = default;

bool BenchShop::open(int *argc, char **argv, File file)
{
    benchmark::Initialize(argc, argv);
    if (benchmark::ReportUnrecognizedArguments(*argc, argv))
        return false;
    QString path = BenchDatabase::defaultPath();
    QString error;
    if (!BenchDatabase::ensure(path, BenchDbSize(), &error))
        return fail(error), false;
    if (file == File::Copy) {
        const QString copy = m_home.filePath(QStringLiteral("shop.mdb"));
        if (!QFile::copy(path, copy))
            return fail(QStringLiteral("cannot copy ") + path), false;
        path = copy;
    }
    Paths::setProgramFolder(m_home.path());
    Settings::setValue(Settings::UseDatabasePath, QStringLiteral("T"));
    Settings::setValue(Settings::DatabasePath, path);
    Clock::set(QDateTime(QDate(2026, 6, 30), QTime(10, 30)));
    m_dm = std::make_unique<TDM_CS>();
    if (!m_dm->openMainDatabase(&error))
        return fail(error), false;
    return true;
}

int BenchShop::fail(const QString &text)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(text));
    return 1;
}
