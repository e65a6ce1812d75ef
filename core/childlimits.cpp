/*
 * Sets resource limits for a freshly forked child: a CPU-time limit when one is asked for, and an
 * address-space cap of what the child holds now plus extraBytes, which is skipped in sanitizer
 * builds.
 */
#include "core/childlimits.h"

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TALVORO_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define TALVORO_SANITIZED 1
#endif
#endif
#ifndef TALVORO_SANITIZED
#define TALVORO_SANITIZED 0
#endif

namespace ChildLimits {

void apply(qint64 extraBytes, int cpuSeconds)
{
    if (cpuSeconds > 0) {
        // The hard limit is one second above the soft one, so the soft limit's SIGXCPU arrives
        // first.
        const rlimit cpu{rlim_t(cpuSeconds), rlim_t(cpuSeconds) + 1};
        ::setrlimit(RLIMIT_CPU, &cpu);
    }
#if !TALVORO_SANITIZED
    // The address space is the parent's copy: the limit is what it holds now and the extra.
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        unsigned long long pages = 0;
        if (std::fscanf(statm, "%llu", &pages) == 1) {
            // The first statm field is the total size in pages: 50000 pages of 4096 bytes plus
            // 1048576 extra bytes give a cap of 205848576.
            const rlim_t limit = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + rlim_t(extraBytes);
            const rlimit as{limit, limit};
            ::setrlimit(RLIMIT_AS, &as);
        }
        std::fclose(statm);
    }
#else
    (void)extraBytes;
#endif
}

} // namespace ChildLimits
