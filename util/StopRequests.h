#pragma once
// The user or the system asking a program without a window to stop, so that it can run its close
// sequence instead of dying mid-write: SIGINT or SIGTERM on POSIX; on Windows Ctrl+C, Ctrl+Break,
// closing the console window, logging off or shutting down.
#include <memory>

namespace quorvel {

class StopRequests {
public:
    // On POSIX make it before any other thread starts: they inherit the blocked signals.
    StopRequests();
    // Lets the stop go on. On Windows a closed console window or the end of the session ends the
    // process as soon as its handler returns, so the handler waits for this: destroy the object
    // once the close sequence has run.
    ~StopRequests();
    StopRequests(const StopRequests&) = delete;
    StopRequests& operator=(const StopRequests&) = delete;

    // Blocks until a stop is asked for (at once when one came already).
    void wait();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace quorvel
