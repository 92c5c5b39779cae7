#include "ftp/net/EventLoop.h"

#ifndef _WIN32
#include <csignal>
#include <pthread.h>
#include <sys/resource.h>
#endif

namespace quorvel::net {

namespace {

// A peer that vanishes mid-transfer must fail the write, not end the process (sendfile has no
// MSG_NOSIGNAL); a blocked SIGPIPE stays with the thread that caused it.
void BlockBrokenPipe() {
#ifndef _WIN32  // Windows has no SIGPIPE: a write to a closed connection fails
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
#endif
}

}  // namespace

EventLoop::~EventLoop() { stop(); }

void EventLoop::prepare() {
    stop();
    context_ = std::make_unique<asio::io_context>(static_cast<int>(kLoopThreads));
    workers_ = std::make_unique<asio::thread_pool>(kWorkerThreads);
    asio::post(*workers_, [] { BlockBrokenPipe(); });
}

void EventLoop::run() {
    for (std::size_t i = 0; i < kLoopThreads; ++i) {
        threads_.emplace_back([context = context_.get()] {
            BlockBrokenPipe();
            auto work = asio::make_work_guard(*context);
            context->run();
        });
    }
}

void EventLoop::stop() {
    if (!context_) return;
    context_->stop();
    for (auto& thread : threads_) thread.join();
    threads_.clear();
    // Blocking work under way finishes first: it may touch what the dropped coroutines own.
    workers_->stop();
    workers_->join();
    // Dropping what is left drops every pending coroutine, closing its sockets, while the
    // loop they were opened on still exists.
    workers_.reset();
    context_.reset();
}

void RaiseDescriptorLimit() {
#ifndef _WIN32  // Windows sets no such limit on sockets
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
#endif
}

}  // namespace quorvel::net
