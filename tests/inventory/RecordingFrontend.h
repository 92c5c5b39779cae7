#pragma once
// A stand-in for the window that records what an operation asks of it, in order.
#include <string>
#include <thread>
#include <vector>

#include "util/Frontend.h"
#include "util/Workspace.h"

namespace quorvel::test {

class RecordingFrontend : public Frontend {
public:
    explicit RecordingFrontend(const Workspace* ws = nullptr) : ws_(ws) {}

    void showMessage(Notice kind, const std::string& text) override {
        events.push_back((kind == Notice::Guard ? "guard: " : "info: ") + text);
    }
    void pump() override {
        ++pumps_;
        events.push_back("pump");
        if (ws_) {
            pumpRowCounts.push_back(ws_->StringGrid1.rowCount());
            pumpEdit1.push_back(ws_->Edit1);
        }
    }
    // Like the window: the work runs on another thread while this one waits. The tables must not
    // change meanwhile, as only the caller's thread writes them.
    void runBlocking(const std::function<void()>& work) override {
        const auto before = ws_ ? ws_->StringGrid1.version() : 0;
        std::exception_ptr failure;
        std::thread worker([&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
        });
        worker.join();
        if (ws_ && ws_->StringGrid1.version() != before) events.push_back("table changed off the caller's thread");
        if (failure) std::rethrow_exception(failure);
    }
    bool stopping() const override { return stopAfterPumps >= 0 && pumps_ >= stopAfterPumps; }
    void busyCursor(bool on) override { events.push_back(on ? "cursor busy" : "cursor default"); }
    void busyControls(BusyOperation, bool disabled) override {
        events.push_back(std::string(disabled ? "controls disabled" : "controls enabled") +
                         (ws_ ? " Edit1=" + ws_->Edit1 : ""));
    }

    std::vector<std::string> events;
    std::vector<int> pumpRowCounts;
    std::vector<std::string> pumpEdit1;
    int stopAfterPumps = -1;  // stopping() turns true after this many pumps (-1: never)

private:
    const Workspace* ws_;
    int pumps_ = 0;
};

}  // namespace quorvel::test
