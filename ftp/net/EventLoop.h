#pragma once
// One event loop run by a small fixed pool of threads, beside a small bounded pool for
// blocking work (file system, checksums). However many connections there are, the number
// of threads stays the same.
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

#include "ftp/net/Asio.h"

namespace quorvel::net {

class EventLoop {
public:
    static constexpr std::size_t kLoopThreads = 2;
    static constexpr std::size_t kWorkerThreads = 2;

    EventLoop() = default;
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // A fresh loop; `setUp` runs first, before any thread, to put the first work on it.
    template <typename SetUp>
    void start(SetUp setUp) {
        prepare();
        setUp(*context_);
        run();
    }
    // Ends the loop: every pending operation and coroutine is dropped (their sockets close),
    // once blocking work under way has finished. Returns when every thread has ended.
    void stop();
    bool running() const { return context_ != nullptr; }

    asio::io_context& context() { return *context_; }
    asio::thread_pool& workers() { return *workers_; }

private:
    void prepare();
    void run();

    std::unique_ptr<asio::io_context> context_;
    std::unique_ptr<asio::thread_pool> workers_;
    std::vector<std::thread> threads_;
};

// Raises the soft limit of open descriptors to the hard one: every idle connection holds one.
void RaiseDescriptorLimit();

}  // namespace quorvel::net
