#pragma once

#include "RendererRun.h"

#include <optional>
#include <string>
#include <vector>

namespace quintarelo::test
{
// One system call as strace prints it: its name, its arguments as text (strings with their
// quotes) and its result.
struct Syscall
{
    std::string name;
    std::vector<std::string> arguments;
    long long result = -1;
};

struct TracedRun
{
    RunResult run;
    std::vector<Syscall> calls; // in the order they ended, every thread's
};

// Why strace cannot trace a program on this machine, where ptrace is refused (some containers'
// seccomp profiles forbid it); nothing where it can, or where strace is missing or fails for
// another reason, which is no reason to skip a test.
std::optional<std::string> whyStraceCannotTrace();

// The calls that open files, name them, flush them to the disk and write, stdout's summary
// included.
constexpr auto callsThatPlaceFiles = "openat,linkat,renameat,renameat2,fsync,fdatasync,write";

// Runs the renderer under strace, following its threads, and keeps the calls named.
TracedRun runRendererTraced (const std::vector<std::string>& arguments, const std::string& calls = callsThatPlaceFiles);

// Expects of each output, by its name in its folder, that its file was flushed to the disk
// before it got that name, and the folder after it, both before the first line on stdout.
void expectDurableBeforeTheSummary (const std::vector<Syscall>& calls, const std::vector<std::string>& outputNames);
} // namespace quintarelo::test
