#pragma once
// A percentage that a worker sets and a front end shows. Setting it costs the worker an atomic
// exchange; a front end that listens hears of changes through one call at a time: the listener
// runs when the value changes while no earlier notice is still unread, and the reader takes the
// latest value with `take`, so that a fast worker causes a few updates, never one per step.
#include <atomic>
#include <functional>

namespace quorvel {

class PercentMeter {
public:
    PercentMeter() = default;
    PercentMeter(const PercentMeter&) = delete;
    PercentMeter& operator=(const PercentMeter&) = delete;

    void store(int percent, std::memory_order order = std::memory_order_relaxed) {
        if (value_.exchange(percent, order) == percent || !listener_) return;
        if (!noticePending_.exchange(true, std::memory_order_acq_rel)) listener_();
    }
    PercentMeter& operator=(int percent) {
        store(percent);
        return *this;
    }
    int load(std::memory_order order = std::memory_order_relaxed) const { return value_.load(order); }

    // Set before any worker stores; `notice` may run on any thread.
    void listen(std::function<void()> notice) { listener_ = std::move(notice); }
    // The latest value; the next change notifies again.
    int take() {
        noticePending_.store(false, std::memory_order_release);
        return value_.load(std::memory_order_acquire);
    }

private:
    std::atomic<int> value_{0};
    std::atomic<bool> noticePending_{false};
    std::function<void()> listener_;
};

}  // namespace quorvel
