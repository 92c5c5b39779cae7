#include <cerrno>
#include <climits>
#include <csignal>
#include <unistd.h>

#include "util/Processes.h"

namespace quorvel {

std::int64_t CurrentProcessId() { return ::getpid(); }

bool ProcessRuns(std::int64_t pid) {
    return pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

std::string ProgramFolder() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    const std::string exe = n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    const auto slash = exe.rfind('/');
    return slash == std::string::npos ? "." : exe.substr(0, slash);
}

bool CanWrite(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

}  // namespace quorvel
