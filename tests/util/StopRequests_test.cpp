#include "util/StopRequests.h"

#include <gtest/gtest.h>

#include <atomic>
#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace quorvel {
namespace {

#ifndef _WIN32
// A stop signal that comes while a command runs reaches its close sequence instead of ending the
// process; one that came before wait() is not lost.
TEST(StopRequests, AStopSignalIsTakenInsteadOfEndingTheProcess) {
    for (const int signal : {SIGINT, SIGTERM}) {
        std::atomic<int> told{0};
        StopRequests stop([&] { ++told; });
        ASSERT_EQ(::kill(::getpid(), signal), 0);
        EXPECT_EQ(stop.wait(), signal);
        EXPECT_EQ(stop.received(), signal);
        EXPECT_EQ(told, 1);
    }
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
