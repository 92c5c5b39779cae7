// Child processes on POSIX: fork and exec, output into temp files.
#ifndef _WIN32
#include "tests/support/Process.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quorvel::test {

namespace {

// The pointers point into the strings of `argv`, so `argv` must outlive the result. execvp needs
// the null at the end.
std::vector<char*> Argv(const std::vector<std::string>& argv) {
    std::vector<char*> out;
    for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

// mkstemp fills in the Xs and creates the file. Only the name is kept, and the file stays until it
// is removed with std::remove.
std::string TempName() {
    char name[] = "/tmp/quorvel-proc-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    close(fd);
    return name;
}

// Reads the whole file in binary, so output is returned byte for byte.
std::string Slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A child in a process group of its own, in `workdir` when one is named, with its standard
// input, output and error on those files.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& workdir, const std::string& in,
            const std::string& out, const std::string& err) {
    const pid_t pid = fork();
    // The parent gets the child's pid back here; everything after this line runs only in the
    // child.
    if (pid != 0) return pid;
    // Exit code 127 marks a failed chdir or exec, and Run reports it as exitCode 127.
    if (!workdir.empty() && chdir(workdir.c_str()) != 0) _exit(127);
    dup2(open(in.c_str(), O_RDONLY), 0);
    dup2(open(out.c_str(), O_WRONLY), 1);
    dup2(open(err.c_str(), O_WRONLY), 2);
    // A group of its own lets kill(-pid) also reach any processes the child forks.
    setpgid(0, 0);
    auto args = Argv(argv);
    execvp(args[0], args.data());
    _exit(127);
}

}  // namespace

RunResult Run(const std::vector<std::string>& argv, const std::string& workdir, std::chrono::seconds timeout,
              const std::string& input) {
    std::string outFile = TempName(), errFile = TempName(), inFile = TempName();
    { std::ofstream(inFile, std::ios::binary) << input; }
    const pid_t pid = Spawn(argv, workdir, inFile, outFile, errFile);
    RunResult result;
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        // Polls every 10 ms. After the timeout the group and then the child get SIGKILL, the
        // blocking waitpid reaps it, and status -1 keeps exitCode at -1.
        if (std::chrono::steady_clock::now() > deadline) {
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child ended by a signal fails WIFEXITED, so exitCode stays -1.
    if (status != -1 && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    result.out = Slurp(outFile);
    result.err = Slurp(errFile);
    std::remove(outFile.c_str());
    std::remove(errFile.c_str());
    std::remove(inFile.c_str());
    return result;
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv, const std::string& workdir) {
    outFile_ = TempName();
    pid_ = Spawn(argv, workdir, "/dev/null", outFile_, outFile_);
}

bool BackgroundProcess::running() {
    if (reaped_) return false;
    // Once reaped, status_ keeps the exit status for stop() and later calls.
    if (waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
    return !reaped_;
}

int BackgroundProcess::stop(int signal, std::chrono::seconds timeout) {
    if (!reaped_) {
        kill(pid_, signal);
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // When the child has not exited within `timeout`, the group and the child are killed and
        // reaped, and -1 is returned.
        if (!reaped_) {
            kill(-pid_, SIGKILL);
            kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
            reaped_ = true;
            return -1;
        }
    }
    // A child that handles the signal and exits with 0 returns 0; a child ended by the signal
    // itself returns -1.
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

BackgroundProcess::~BackgroundProcess() {
    if (pid_ > 0) stop(SIGTERM, std::chrono::seconds(5));
    // stop() signals only the child. This line also reaches whatever remains in its process group.
    if (pid_ > 0) kill(-pid_, SIGKILL);  // anything the child left in its group
    std::remove(outFile_.c_str());
}

// Reads the file again on each call, so the result grows while the child writes.
std::string BackgroundProcess::output() const { return Slurp(outFile_); }

}  // namespace quorvel::test
#endif
