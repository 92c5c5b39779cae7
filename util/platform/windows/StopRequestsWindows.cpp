#include <windows.h>

#include <csignal>

#include "util/StopRequests.h"

namespace quorvel {

namespace {

// The system calls the console handler on a thread of its own; one object at a time takes it.
std::mutex handlerMutex;
std::function<void(int)> handlerTarget;
// Set when the object goes away, that is when the close sequence has run: after a close, logoff
// or shutdown the process ends as soon as the handler returns, so the handler waits for it.
HANDLE closeSequenceDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
// The system ends the process after five seconds anyway.
constexpr DWORD kCloseWaitMs = 4500;

BOOL WINAPI OnConsoleEvent(DWORD event) {
    const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    {
        const std::lock_guard lock(handlerMutex);
        if (!handlerTarget) return FALSE;
        handlerTarget(interrupt ? SIGINT : SIGTERM);
    }
    if (!interrupt) WaitForSingleObject(closeSequenceDone, kCloseWaitMs);
    return TRUE;
}

}  // namespace

struct StopRequests::Watcher {
    explicit Watcher(StopRequests& owner) {
        ResetEvent(closeSequenceDone);
        {
            const std::lock_guard lock(handlerMutex);
            handlerTarget = [&owner](int signal) { owner.deliver(signal); };
        }
        SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    }
    ~Watcher() {
        {
            const std::lock_guard lock(handlerMutex);
            handlerTarget = nullptr;
        }
        SetEvent(closeSequenceDone);
        SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    }
};

StopRequests::StopRequests(std::function<void()> onStop)
    : onStop_(std::move(onStop)), watcher_(std::make_unique<Watcher>(*this)) {}

StopRequests::~StopRequests() = default;

}  // namespace quorvel
