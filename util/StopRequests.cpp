/*
 * deliver stores the signal under the mutex, runs the stop callback if one is set and wakes every
 * waiter; wait blocks until a nonzero signal is stored and returns it.
 */
#include "util/StopRequests.h"

namespace quorvel {

void StopRequests::deliver(int signal) {
    {
        const std::lock_guard lock(mutex_);
        received_ = signal;
    }
    if (onStop_) onStop_();
    arrived_.notify_all();
}

int StopRequests::wait() {
    std::unique_lock lock(mutex_);
    // The predicate guards against spurious wakeups, and a signal already stored ends the wait at
    // once.
    arrived_.wait(lock, [this] { return received_ != 0; });
    return received_;
}

}  // namespace quorvel
