#pragma once
// Requests from outside to stop: SIGINT and SIGTERM on POSIX; Ctrl+C, Ctrl+Break, closing the
// console window, a logoff or a shutdown on Windows. While an object lives such a request no
// longer ends the process at once: it calls `onStop` and is remembered, so that the program runs
// its close sequence and returns.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace quorvel {

class StopRequests {
public:
    // Create it before other threads start: on POSIX they inherit the blocked signals.
    explicit StopRequests(std::function<void()> onStop = {});
    ~StopRequests();
    StopRequests(const StopRequests&) = delete;
    StopRequests& operator=(const StopRequests&) = delete;

    // The request as a signal number (on Windows SIGINT for Ctrl+C and Ctrl+Break, SIGTERM for
    // the others), 0 while none came.
    int received() const { return received_; }
    // Blocks until a request comes; returns its signal number.
    int wait();

private:
    struct Watcher;  // the platform's part, which calls deliver
    void deliver(int signal);

    std::function<void()> onStop_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::atomic<int> received_{0};
    std::unique_ptr<Watcher> watcher_;
};

}  // namespace quorvel
