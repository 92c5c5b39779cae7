#pragma once
// A window without a toolkit for the window's logic: message boxes, control states and the wait
// cursor are recorded; work runs on a thread of its own while the test's thread, standing for
// the window's, runs what the work posts.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/logic/WindowShell.h"

namespace quorvel::test {

class RecordedLog : public LogSink {
public:
    void append(std::string line) override {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }
    void clear() override {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

class FakeShell : public WindowShell {
public:
    struct Box {
        MessageKind kind;
        std::string text;
        bool operator==(const Box&) const = default;
    };
    std::vector<Box> boxes;
    std::vector<std::string> changes;  // "Button2 off", "cursor on", in order
    // Runs once on the window's thread while the next work runs, as a click meanwhile would.
    std::function<void()> whileWorking;

    void present(MessageKind kind, const std::string& text) override {
        if (!onWindowThread()) throw std::logic_error("a message box off the window's thread");
        boxes.push_back({kind, text});
    }
    void catchUp() override {}
    bool enabled(std::string_view component) const override { return !disabled_.count(std::string(component)); }
    void setEnabled(std::string_view component, bool on) override {
        if (on) {
            disabled_.erase(std::string(component));
        } else {
            disabled_.insert(std::string(component));
        }
        changes.push_back(std::string(component) + (on ? " on" : " off"));
    }
    void setWaitCursor(bool on) override { changes.push_back(on ? "cursor on" : "cursor off"); }
    bool onWindowThread() const override { return std::this_thread::get_id() == window_; }

    void runWithEvents(const std::function<void()>& work) override {
        std::exception_ptr failure;
        bool done = false;
        std::jthread worker([&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            post([&done] { done = true; });  // behind every call the work posted
        });
        if (auto click = std::exchange(whileWorking, {})) click();
        while (!done) runPosted();
        worker.join();
        if (failure) std::rethrow_exception(failure);
    }
    void post(std::function<void()> call) override {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(call));
        ready_.notify_one();
    }
    void callAndWait(const std::function<void()>& call) override {
        std::promise<void> ran;
        post([&] {
            call();
            ran.set_value();
        });
        ran.get_future().wait();
    }
    LogSink& log(LogPane pane) override { return logs_[pane]; }
    int logLines(LogPane pane) const override {
        const auto log = logs_.find(pane);
        return log == logs_.end() ? 0 : static_cast<int>(log->second.lines().size());
    }
    std::vector<std::string> lines(LogPane pane) const {
        const auto log = logs_.find(pane);
        return log == logs_.end() ? std::vector<std::string>{} : log->second.lines();
    }

private:
    // Waits (bounded) for posted calls and runs them, in order.
    void runPosted() {
        std::deque<std::function<void()>> calls;
        {
            std::unique_lock lock(mutex_);
            if (!ready_.wait_for(lock, std::chrono::seconds(60), [this] { return !posted_.empty(); }))
                throw std::runtime_error("the work neither posted nor ended within 60 s");
            calls.swap(posted_);
        }
        for (auto& call : calls) call();
    }

    std::thread::id window_ = std::this_thread::get_id();
    std::set<std::string> disabled_;
    std::map<LogPane, RecordedLog> logs_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> posted_;
};

}  // namespace quorvel::test
