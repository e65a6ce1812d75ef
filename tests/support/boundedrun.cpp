/*
 * Forks a child that applies ChildLimits and runs the work. The parent polls the child every 10 ms
 * until it exits, or kills and reaps it once the time runs out. The exit code carries the result:
 * 0 for true, 1 for false or for a thrown exception.
 */
#include "tests/support/boundedrun.h"

#include "core/childlimits.h"

#include <QElapsedTimer>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <cstdio>
#include <unistd.h>

bool runBounded(qint64 extraBytes, int seconds, const std::function<bool()> &work, QString *how)
{
    // Flushing first stops unwritten stdio buffers from being copied into the child and printed
    // twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        if (how)
            *how = QStringLiteral("fork failed");
        return false;
    }
    if (pid == 0) {
        ChildLimits::apply(extraBytes);
        bool ok = false;
        // An exception becomes a false result, and _exit then ends the child without running the
        // parent's exit handlers.
        try {
            ok = work();
        } catch (...) {
            ok = false;
        }
        ::_exit(ok ? 0 : 1);
    }
    QElapsedTimer clock;
    clock.start();
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        // EINTR only interrupts the wait, so polling carries on.
        if (done < 0 && errno != EINTR) {
            if (how)
                *how = QStringLiteral("lost the child");
            return false;
        }
        // After the kill the child is reaped, so no zombie is left.
        if (clock.elapsed() > qint64(seconds) * 1000) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            if (how)
                *how = QStringLiteral("still running after %1 s").arg(seconds);
            return false;
        }
        ::usleep(10000);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    if (how)
        *how = WIFSIGNALED(status) ? QStringLiteral("ended by signal %1").arg(WTERMSIG(status))
                                   : QStringLiteral("returned false (exit %1)").arg(WEXITSTATUS(status));
    return false;
}
