/*
 * Turns SIGTERM and SIGINT into a callback on the Qt loop through a self-pipe. The handler writes
 * the signal number as one byte, and a socket notifier on the read end wakes the loop. The slot
 * then drains the pipe and calls onSignal_ once. The pipe ends are file-scope so the static
 * handler can reach them, which is why a second instance is refused.
 */
#include "app/qt/SignalCloser.h"

#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace quorvel {

namespace {
int gPipe[2] = {-1, -1};
}  // namespace

void SignalCloser::Handle(int signal) {
    // errno is saved and put back so the interrupted code does not see a value changed by write.
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] ssize_t n = ::write(gPipe[1], &byte, 1);  // async-signal-safe
    errno = saved;
}

SignalCloser::SignalCloser(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
    if (gPipe[0] >= 0) throw std::logic_error("one signal closer at a time");
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe2 failed");
    notifier_ = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        // The read end is non-blocking, so the loop stops once the pipe is empty; several signals
        // arriving together give one callback.
        while (::read(gPipe[0], buffer, sizeof buffer) > 0) {
        }
        if (onSignal_) onSignal_();
    });
    struct sigaction action{};
    action.sa_handler = &SignalCloser::Handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &previousTerm_);
    sigaction(SIGINT, &action, &previousInt_);
}

SignalCloser::~SignalCloser() {
    sigaction(SIGTERM, &previousTerm_, nullptr);
    sigaction(SIGINT, &previousInt_, nullptr);
    delete notifier_;
    notifier_ = nullptr;
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

}  // namespace quorvel
