#pragma once
// The CLI's stand-in for the window: messages are printed (guards on standard error), a guard
// makes the command's exit status 1, and log lines are printed as they come.
#include <atomic>
#include <iostream>
#include <mutex>
#include <set>
#include <string>

#include "util/Frontend.h"
#include "util/LogSink.h"
#include "util/Outcome.h"

namespace quorvel::cli {

class CliFrontend : public Frontend {
public:
    // Information messages go to `info`: standard output unless a command keeps that for data.
    explicit CliFrontend(std::ostream& info = std::cout) : info_(info) {}

    void showMessage(Notice kind, const std::string& text) override {
        if (kind == Notice::Guard) {
            guarded_ = true;
            shownGuards_.insert(text);
            std::cerr << text << std::endl;
        } else {
            info_ << text << std::endl;
        }
    }
    bool guarded() const { return guarded_; }
    // A termination signal came: the running operation ends at its next step.
    void requestStop() { stopping_ = true; }
    bool stopping() const override { return stopping_; }
    int exitStatus() const { return guarded_ ? 1 : 0; }

    // Prints a failure on standard error: its cause, after its message unless the message has
    // already been shown as a guard.
    void report(const Outcome& failure) const {
        if (shownGuards_.count(failure.message())) {
            if (!failure.cause().empty()) std::cerr << failure.cause() << std::endl;
        } else {
            std::cerr << failure.describe() << std::endl;
        }
    }

private:
    std::ostream& info_;
    bool guarded_ = false;
    std::atomic<bool> stopping_{false};
    std::set<std::string> shownGuards_;
};

// A log printed on standard output, one whole line at a time, from any thread.
class PrintedLog : public LogSink {
public:
    void append(std::string line) override {
        std::lock_guard lock(mutex_);
        std::cout << line << std::endl;
    }

private:
    std::mutex mutex_;
};

}  // namespace quorvel::cli
