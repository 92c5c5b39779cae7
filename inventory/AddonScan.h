#pragma once
// The addon scan of the game folder.
#include <functional>
#include <optional>
#include <string>

#include "inventory/AddonLists.h"
#include "util/Frontend.h"

namespace quorvel {

// What a scan reports while it runs, in order. scanStarted and scanEnded come on the caller's
// thread; the files are reported from inside the scan's blocking work (Frontend::runBlocking),
// which a window runs on a thread of its own while it waits.
class ScanEvents {
public:
    virtual ~ScanEvents() = default;
    // The game folder passed its check: the scan is busy from here until scanEnded.
    virtual void scanStarted() {}
    // File number `row` (from 1) has been found; its key follows unless the file cannot be read.
    virtual void fileFound(int row, const std::string& relativePath) = 0;
    // File number `row` is complete: `row` files are listed so far.
    virtual void fileListed(int row, const std::string& key) = 0;
    // The busy part is over, on every way out (a failure and a stop included).
    virtual void scanEnded() {}
};

// Lays the scan's rows into the local list: row r holds file r, the row count follows each
// complete file, and rows past a shorter scan keep what they held.
class ScanIntoList : public ScanEvents {
public:
    explicit ScanIntoList(LocalAddonList& list) : list_(list) {}
    void scanStarted() override { list_.listed = 0; }
    void fileFound(int row, const std::string& relativePath) override { list_.table.setCell(0, row, relativePath); }
    void fileListed(int row, const std::string& key) override {
        list_.table.setCell(1, row, key);
        list_.table.setRowCount(row + 1);
        list_.listed = row;
    }

private:
    LocalAddonList& list_;
};

struct ScanOptions {
    bool rehash = false;  // read every file again instead of taking unchanged files' keys from the cache
};

// "Find all .Pbo, .BiSign and .BiKey files ": checks the game folder, lists every addon file
// with its key through `events`, runs `syncList` ("Sync List"), then shows "All files have been
// listed !". Returns the number of files listed, or nothing when the game folder check failed.
// A closed window (ui.stopping()) ends the scan after the current file, without further steps.
// Keys of files unchanged since an earlier scan come from the key cache unless `options.rehash`.
// Throws the file-open error when a listed file cannot be read.
std::optional<int> RunAddonScan(const std::string& gameFolder, ScanEvents& events, Frontend& ui,
                                const std::function<void()>& syncList, const ScanOptions& options = {});

}  // namespace quorvel
