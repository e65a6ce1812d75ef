#pragma once

#include <QtGlobal>

// Limits for a child process that works on a file the program cannot trust (forked, not yet
// done anything else): its address space may grow by `extraBytes` past what it inherited, and
// it may use `cpuSeconds` of processor time (0: no such limit). Under a sanitizer the memory
// limit is left off: the sanitizer's shadow memory cannot live under one.
namespace ChildLimits {

void apply(qint64 extraBytes, int cpuSeconds = 0);

} // namespace ChildLimits
