// Writes a new shop database file, as the installation ships it.
#include "tools/mkdb/freshdatabase.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Exactly one argument, the output path, is accepted; any other count prints the usage and
    // exits with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: talvoro_mkdb <output.mdb>\n");
        return 1;
    }
    const QString target = QString::fromLocal8Bit(argv[1]);
    QString error;
    const int pinyinRows = FreshDatabase::write(target, &error);
    // FreshDatabase::write returns -1 on failure with the reason in error; otherwise it returns
    // the count of pinyin rows it wrote, which is printed below.
    if (pinyinRows < 0) {
        std::fprintf(stderr, "talvoro_mkdb: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("talvoro_mkdb: %s with %d pinyin rows\n", qPrintable(target), pinyinRows);
    return 0;
}
