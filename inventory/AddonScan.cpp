#include "inventory/AddonScan.h"

#include <string>
#include <vector>

#include "inventory/AddonFiles.h"
#include "inventory/AddonKeys.h"

namespace quorvel {

namespace {

constexpr const char* kNotGameFolder = "Arma2.exe or Arma2Server.exe NOT found, change directory !";
constexpr const char* kAllListed = "All files have been listed !";

// The scan's busy part ends once, by the normal end of the passes or on the way out of an error.
class ScanBusy {
public:
    explicit ScanBusy(ScanEvents& events) : events_(events) { events_.scanStarted(); }
    ~ScanBusy() { leave(); }
    ScanBusy(const ScanBusy&) = delete;
    ScanBusy& operator=(const ScanBusy&) = delete;

    void leave() {
        if (!busy_) return;
        busy_ = false;
        events_.scanEnded();
    }

private:
    ScanEvents& events_;
    bool busy_ = true;
};

}  // namespace

std::optional<int> RunAddonScan(const std::string& gameFolder, ScanEvents& events, Frontend& ui,
                                const std::function<void()>& syncList, const ScanOptions& options) {
    if (!IsGameFolder(gameFolder)) {
        ui.showMessage(Notice::Guard, kNotGameFolder);
        return std::nullopt;
    }
    ScanBusy busy(events);

    // One piece of blocking work walks the folders (all .pbo, then all .bisign, then all .bikey)
    // and lists the files in order, taking the keys from the key cache or from worker threads
    // that compute them ahead; a window meanwhile goes on painting and takes the rows in batches.
    std::vector<FoundAddon> found;
    std::optional<int> stoppedAt;
    ui.runBlocking([&] {
        FindAddonFiles(gameFolder, kAddonPatterns, gameFolder.size(), found);
        if (found.empty()) return;
        std::vector<std::string> paths;
        paths.reserve(found.size());
        for (const auto& f : found) paths.push_back(f.full);
        AddonKeys keys(gameFolder, std::move(paths), options.rehash);

        for (std::size_t i = 0; i < found.size(); ++i) {
            const int row = static_cast<int>(i) + 1;
            events.fileFound(row, found[i].relative);
            events.fileListed(row, keys.take(i));  // a file that cannot be read ends the scan here
            if (ui.stopping()) {  // the window has closed: no further files, no messages
                stoppedAt = row;
                return;
            }
        }
        keys.keep();
    });
    if (stoppedAt) return stoppedAt;
    const int listed = static_cast<int>(found.size());
    if (ui.stopping()) return listed;
    busy.leave();
    syncList();
    ui.showMessage(Notice::Info, kAllListed);
    return listed;
}

}  // namespace quorvel
