#include "util/StopRequests.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <signal.h>
#endif

namespace quorvel {
namespace {

#ifndef _WIN32
// A stop signal that comes while a command runs reaches its close sequence instead of ending the
// process; one that came before wait() is not lost.
TEST(StopRequests, AStopSignalIsTakenInsteadOfEndingTheProcess) {
    for (const int signal : {SIGINT, SIGTERM}) {
        StopRequests stop;
        ASSERT_EQ(pthread_kill(pthread_self(), signal), 0);
        stop.wait();
    }
    SUCCEED() << "the process is still here";
}
#else
// Ctrl+C and Ctrl+Break reach the close sequence instead of ending the process.
TEST(StopRequests, ConsoleBreaksAreTakenInsteadOfEndingTheProcess) {
    for (const DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT}) {
        StopRequests stop;
        if (!GenerateConsoleCtrlEvent(event, 0))
            GTEST_SKIP() << "no console to send the event to (Wine with its output taken has none)";
        stop.wait();
    }
    SUCCEED() << "the process is still here";
}
#endif

}  // namespace
}  // namespace quorvel
