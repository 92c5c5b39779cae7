#include <cerrno>
#include <csignal>
#include <unistd.h>

#include "util/Processes.h"

namespace quorvel {

std::int64_t CurrentProcessId() { return ::getpid(); }

bool ProcessRuns(std::int64_t pid) {
    // Signal 0 only checks: EPERM means the process exists under another user, so any error other
    // than ESRCH counts as running.
    return pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    // argv already holds the bytes given, so they are taken as they are.
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

}  // namespace quorvel
