// Makes the benchmark shop database, or tells that the one there is current:
//   make_benchdb [file]     (default: the build's bench-data/shop.mdb)
#include "bench/support/benchdb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() > 1 || (args.size() == 1 && args.first().startsWith(QLatin1Char('-')))) {
        std::fprintf(stderr, "usage: make_benchdb [file]\n");
        return 2;
    }
    const QString path = args.isEmpty() ? BenchDatabase::defaultPath() : args.first();
    QElapsedTimer timer;
    timer.start();
    QString error;
    if (!BenchDatabase::ensure(path, BenchDbSize(), &error)) {
        std::fprintf(stderr, "make_benchdb: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("make_benchdb: %s ready in %.1f s (%.0f MB)\n", qPrintable(path), timer.elapsed() / 1000.0,
                QFileInfo(path).size() / 1e6);
    return 0;
}
