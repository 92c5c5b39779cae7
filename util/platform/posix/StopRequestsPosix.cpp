#include <pthread.h>
#include <signal.h>

#include <thread>

#include "util/StopRequests.h"

namespace quorvel {

// SIGINT and SIGTERM are blocked in every thread and taken by sigwait on a thread of their own.
struct StopRequests::Watcher {
    explicit Watcher(StopRequests& owner) {
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals, &previous);
        thread = std::thread([this, &owner] {
            int signal = 0;
            while (sigwait(&signals, &signal) == 0) {
                if (leaving) return;
                owner.deliver(signal);
            }
        });
    }
    ~Watcher() {
        leaving = true;
        pthread_kill(thread.native_handle(), SIGTERM);
        thread.join();
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }

    sigset_t signals{}, previous{};
    std::atomic<bool> leaving{false};
    std::thread thread;
};

StopRequests::StopRequests(std::function<void()> onStop)
    : onStop_(std::move(onStop)), watcher_(std::make_unique<Watcher>(*this)) {}

StopRequests::~StopRequests() = default;

}  // namespace quorvel
