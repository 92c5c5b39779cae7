#pragma once
// SIGINT and SIGTERM during a command end its running transfer or extraction within moments
// instead of killing the process mid-write: the FTP engine aborts (ABOR and QUIT where the host
// answers), the partial download stays for the next run, an extraction stops between two blocks
// with every file whole, and the command returns.
#include <signal.h>

#include <atomic>
#include <thread>

#include "cli/CliFrontend.h"
#include "ftp/FtpClient.h"

namespace quorvel::cli {

class CancelOnSignal {
public:
    // Call before any other thread starts: they inherit the blocked signals.
    CancelOnSignal(FtpClient& ftp, CliFrontend& ui) {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals_, &previous_);
        waiter_ = std::thread([this, &ftp, &ui] {
            int signal = 0;
            while (sigwait(&signals_, &signal) == 0) {
                if (leaving_) return;
                received_ = signal;
                ui.requestStop();
                ftp.cancel();
            }
        });
    }
    ~CancelOnSignal() {
        leaving_ = true;
        pthread_kill(waiter_.native_handle(), SIGTERM);
        waiter_.join();
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    CancelOnSignal(const CancelOnSignal&) = delete;
    CancelOnSignal& operator=(const CancelOnSignal&) = delete;

    // The signal that came, 0 when none.
    int received() const { return received_; }

private:
    sigset_t signals_{}, previous_{};
    std::atomic<bool> leaving_{false};
    std::atomic<int> received_{0};
    std::thread waiter_;
};

}  // namespace quorvel::cli
