#pragma once

#include <QDate>
#include <QString>

#include <cstdint>

// How much the benchmark shop holds. The defaults are a large shop's year; tests ask for a tiny one.
struct BenchDbSize
{
    std::uint64_t seed = 20260101;
    int goods = 200000;
    int stockRows = 200000; // spread over the goods: one batch each, more when there are more rows
    int members = 100000;
    int handlers = 6;       // employees besides the administrator
    int suppliers = 40;
    int salesLines = 1000000;
    int returnLines = 20000;
    int purchaseLines = 100000;
    QDate firstDay{2026, 1, 1};
    QDate lastDay{2026, 12, 31};

    // Everything that decides the file's content, as text.
    QString describe() const;
};

// A shop database full of generated goods, stock, members and a year of documents, made from
// the build's seed database so it has the shop's schema and first rows. The same size and seed
// always give the same rows.
namespace BenchDatabase {

// The file every benchmark shares, under the build folder.
QString defaultPath();
// The seed database the build made (tools/mkdb).
QString seedDatabase();

// Builds `path` from `seedPath` unless it already holds this size and seed built from this
// schema; then the file is reused. The file is written under another name and renamed when
// complete. False with the reason in `error`.
bool ensure(const QString &path, const BenchDbSize &size, QString *error = nullptr,
            const QString &seedPath = seedDatabase());

} // namespace BenchDatabase
