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

    // The folders are walked first (all .pbo, then all .bisign, then all .bikey); the keys are
    // then taken from the key cache or computed ahead on worker threads while the rows are filled
    // here, in order.
    std::vector<FoundAddon> found;
    ui.runBlocking([&] {
        FindAddonFiles(gameFolder, kAddonPatterns, gameFolder.size(), found);
    });
    if (!found.empty()) {
        std::vector<std::string> paths;
        paths.reserve(found.size());
        for (const auto& f : found) paths.push_back(f.full);
        AddonKeys keys(gameFolder, std::move(paths), options.rehash);

        for (std::size_t i = 0; i < found.size(); ++i) {
            const int row = static_cast<int>(i) + 1;
            events.fileFound(row, found[i].relative);
            if (!keys.ready(i)) ui.runBlocking([&] { keys.wait(i); });
            events.fileListed(row, keys.take(i));  // a file that cannot be read ends the scan here
            if (ui.stopping()) return row;  // the window has closed: no further files, no messages
        }
        ui.runBlocking([&] { keys.keep(); });
    }
    const int listed = static_cast<int>(found.size());
    if (ui.stopping()) return listed;
    busy.leave();
    syncList();
    ui.showMessage(Notice::Info, kAllListed);
    return listed;
}

}  // namespace quorvel
