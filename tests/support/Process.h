#pragma once
// Child processes for tests: run to completion with captured output, or keep running in the
// background until the object goes away (then it is terminated and reaped).
#include <chrono>
#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::test {

struct RunResult {
    int exitCode = -1;  // -1 when killed by a signal or timed out
    std::string out;
    std::string err;
};

// Runs argv[0] (looked up on PATH) with the given arguments, in `workdir` when not empty,
// with `input` on standard input; kills it after `timeout`.
RunResult Run(const std::vector<std::string>& argv, const std::string& workdir = {},
              std::chrono::seconds timeout = std::chrono::seconds(120), const std::string& input = {});

class BackgroundProcess {
public:
    BackgroundProcess(const std::vector<std::string>& argv, const std::string& workdir = {});
    ~BackgroundProcess();  // SIGTERM, then SIGKILL after 5 s; always reaped
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    std::int64_t pid() const { return pid_; }
    // Everything the process wrote to standard output so far (it goes to a temp file).
    std::string output() const;
    // Sends `signal` and waits up to `timeout` for the exit; returns the exit code or -1. Windows
    // has no signals to send: there the process is ended at once (-1) unless it has exited.
    int stop(int signal, std::chrono::seconds timeout = std::chrono::seconds(10));
    bool running();

private:
    std::int64_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
#ifdef _WIN32
    void* process_ = nullptr;  // the child's handle
#endif
    std::string outFile_;
};

// A TCP port on 127.0.0.1 that was free a moment ago.
int FreePort();
// Waits until something accepts TCP connections on 127.0.0.1:port (bounded by `timeout`).
bool WaitForPort(int port, std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

// Debian's own interpreter, which sees Debian's python3-* packages.
inline const char* kDebianPython = "/usr/bin/python3";

}  // namespace quorvel::test
