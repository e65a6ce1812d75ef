#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

class TDM_CS;

// The benchmark shop opened as a program opens it: Google Benchmark's arguments read, the shared
// file built when missing, a program folder of its own whose settings point at it, and the clock
// on a day inside its year. Make the application object first.
class BenchShop
{
public:
    enum class File { Shared, Copy }; // Copy: a scratch copy, for benchmarks that change figures

    BenchShop();
    ~BenchShop();

    // False when the arguments or the shop are not right; the reason is printed.
    bool open(int *argc, char **argv, File file = File::Shared);
    TDM_CS &dm() { return *m_dm; }

    // Prints "<program>: <text>" and gives the exit code of a failed run.
    static int fail(const QString &text);

private:
    QTemporaryDir m_home;
    std::unique_ptr<TDM_CS> m_dm;
};
