#pragma once
// Stand-ins for the window that record what an operation asks of it and reports, in order.
#include <string>
#include <thread>
#include <vector>

#include "inventory/AddonScan.h"
#include "util/Frontend.h"

namespace quorvel::test {

class RecordingFrontend : public Frontend {
public:
    void showMessage(Notice kind, const std::string& text) override {
        events.push_back((kind == Notice::Guard ? "guard: " : "info: ") + text);
    }
    // Like the window: the work runs on another thread while this one waits.
    void runBlocking(const std::function<void()>& work) override {
        std::exception_ptr failure;
        std::thread worker([&] {
            inWork = true;
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            inWork = false;
        });
        worker.join();
        if (failure) std::rethrow_exception(failure);
    }
    bool stopping() const override { return stopAfterRows >= 0 && rows >= stopAfterRows; }

    std::vector<std::string> events;
    bool inWork = false;     // the blocking work is running (on its own thread)
    int rows = 0;            // rows the scan has completed
    int stopAfterRows = -1;  // stopping() turns true after this many rows (-1: never)
};

// Lays the scan's rows into a local list, as the window does, and records the scan's steps
// among the messages, checking that the busy part begins and ends on the caller's thread and
// that files are reported from the blocking work, as a window needs them.
class RecordingScan : public ScanIntoList {
public:
    RecordingScan(LocalAddonList& list, RecordingFrontend& ui)
        : ScanIntoList(list), list_(list), ui_(ui), caller_(std::this_thread::get_id()) {}
    void scanStarted() override {
        checkCaller();
        ScanIntoList::scanStarted();
        ui_.events.push_back("scan started");
    }
    void fileFound(int row, const std::string& relativePath) override {
        checkWork();
        ScanIntoList::fileFound(row, relativePath);
    }
    void fileListed(int row, const std::string& key) override {
        checkWork();
        ScanIntoList::fileListed(row, key);
        ui_.events.push_back("row " + std::to_string(row) + " of " + std::to_string(list_.table.rowCount()) +
                             " listed " + std::to_string(list_.listed));
        ui_.rows = row;
    }
    void scanEnded() override {
        checkCaller();
        ui_.events.push_back("scan ended");
    }

private:
    void checkCaller() {
        if (std::this_thread::get_id() != caller_) ui_.events.push_back("reported off the caller's thread");
    }
    void checkWork() {
        if (!ui_.inWork || std::this_thread::get_id() == caller_) ui_.events.push_back("file reported outside the work");
    }
    LocalAddonList& list_;
    RecordingFrontend& ui_;
    std::thread::id caller_;
};

}  // namespace quorvel::test
