#include <windows.h>

#include "util/StopRequests.h"

namespace quorvel {

namespace {

// The console calls handlers on a thread of its own, which may still wait on these when the
// program is done with them: they live as long as the process.
struct Events {
    HANDLE stopAsked = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE closeDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

Events& TheEvents() {
    static Events events;
    return events;
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
    SetEvent(TheEvents().stopAsked);
    // After these the process ends as soon as the handler returns (or the system's time is up).
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject(TheEvents().closeDone, INFINITE);
    return TRUE;  // handled: the program goes on to its close sequence
}

}  // namespace

struct StopRequests::State {};

StopRequests::StopRequests() : state_(std::make_unique<State>()) {
    ResetEvent(TheEvents().stopAsked);
    ResetEvent(TheEvents().closeDone);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

StopRequests::~StopRequests() {
    SetEvent(TheEvents().closeDone);
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
}

void StopRequests::wait() { WaitForSingleObject(TheEvents().stopAsked, INFINITE); }

}  // namespace quorvel
