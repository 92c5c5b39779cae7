#include "inventory/AddonScan.h"

#include <string>
#include <vector>

#include "inventory/AddonFiles.h"
#include "inventory/AddonKeys.h"

namespace quorvel {

namespace {

constexpr const char* kNotGameFolder = "Arma2.exe or Arma2Server.exe NOT found, change directory !";
constexpr const char* kAllListed = "All files have been listed !";

// Busy mode for the scan; left once, by the normal end of the passes or on the way out of an error.
class ScanBusyMode {
public:
    ScanBusyMode(Workspace& ws, Frontend& ui) : ui_(ui) {
        ui_.busyCursor(true);
        ws.Edit1 = std::to_string(0);
        ui_.busyControls(BusyOperation::AddonScan, true);
    }
    ~ScanBusyMode() { leave(); }
    ScanBusyMode(const ScanBusyMode&) = delete;
    ScanBusyMode& operator=(const ScanBusyMode&) = delete;

    void leave() {
        if (!busy_) return;
        busy_ = false;
        ui_.busyCursor(false);
        ui_.busyControls(BusyOperation::AddonScan, false);
    }

private:
    Frontend& ui_;
    bool busy_ = true;
};

}  // namespace

void RunAddonScan(Workspace& ws, Frontend& ui, const std::function<void()>& syncList, const ScanOptions& options) {
    const std::string gameFolder = ws.edSelected;
    if (!IsGameFolder(gameFolder)) {
        ui.showMessage(Notice::Guard, kNotGameFolder);
        return;
    }
    ScanBusyMode busy(ws, ui);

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

        int row = 1;  // the scan row counter
        for (std::size_t i = 0; i < found.size(); ++i, ++row) {
            ws.StringGrid1.setCell(0, row, found[i].relative);
            if (!keys.ready(i)) ui.runBlocking([&] { keys.wait(i); });
            ws.StringGrid1.setCell(1, row, keys.take(i));  // a file that cannot be read ends the scan here
            ws.StringGrid1.setRowCount(row + 1);
            ui.pump();
            ws.Edit1 = std::to_string(row);
            if (ui.stopping()) return;  // the window has closed: no further files, no messages
        }
        ui.runBlocking([&] { keys.keep(); });
    }
    ui.pump();
    if (ui.stopping()) return;
    busy.leave();
    syncList();
    ui.showMessage(Notice::Info, kAllListed);
}

}  // namespace quorvel
