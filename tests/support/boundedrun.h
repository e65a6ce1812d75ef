#pragma once

#include <QString>

#include <functional>

// Runs `work` in a child process whose address space may grow by at most `extraBytes` past the
// test's own and which is ended after `seconds`, so a reader that would take gigabytes or
// never finish fails the test instead of the machine. True when `work` returned true there;
// otherwise `how` tells what happened (false, a signal, out of time). Under a sanitizer the
// memory bound is left off: its shadow memory cannot live under one.
bool runBounded(qint64 extraBytes, int seconds, const std::function<bool()> &work, QString *how = nullptr);
