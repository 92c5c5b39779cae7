#pragma once
// A termination signal (SIGTERM, SIGINT) closes the window as the user would, so that the close
// sequence runs and the settings are written. The signal handler only writes a byte into a pipe;
// the window's thread reads it and acts.
#include <QObject>
#include <functional>
#include <signal.h>

class QSocketNotifier;

namespace quorvel {

class SignalCloser : public QObject {
public:
    // One at a time per process. `onSignal` runs on the window's thread.
    explicit SignalCloser(std::function<void()> onSignal, QObject* parent = nullptr);
    ~SignalCloser() override;  // the earlier handlers are back
    SignalCloser(const SignalCloser&) = delete;
    SignalCloser& operator=(const SignalCloser&) = delete;

private:
    static void Handle(int signal);
    std::function<void()> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
    struct sigaction previousTerm_{}, previousInt_{};
};

}  // namespace quorvel
