#include <pthread.h>
#include <signal.h>

#include "util/StopRequests.h"

namespace quorvel {

struct StopRequests::State {
    sigset_t stop{}, previous{};
};

StopRequests::StopRequests() : state_(std::make_unique<State>()) {
    // Blocked here and in every thread started later, the signals wait for sigwait.
    sigemptyset(&state_->stop);
    sigaddset(&state_->stop, SIGINT);
    sigaddset(&state_->stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &state_->stop, &state_->previous);
}

StopRequests::~StopRequests() { pthread_sigmask(SIG_SETMASK, &state_->previous, nullptr); }

void StopRequests::wait() {
    int received = 0;
    sigwait(&state_->stop, &received);
}

}  // namespace quorvel
