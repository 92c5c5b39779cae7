// quorvel-cli scan GAME_FOLDER: the addon scan, then "Save List". Standard output holds the
// table, one "relative addon path<TAB>addon key" line per listed file and then their number;
// every message goes to standard error.
#include <iostream>
#include <string>

#include "cli/CliFrontend.h"
#include "cli/Commands.h"
#include "host/UploadFolder.h"
#include "inventory/AddonScan.h"
#include "inventory/ListFiles.h"
#include "util/Workspace.h"

namespace quorvel::cli {

namespace {

// Tells whether the scan got past its game-folder check (it enters busy mode right after).
class ScanFrontend : public CliFrontend {
public:
    ScanFrontend() : CliFrontend(std::cerr) {}
    void busyCursor(bool on) override { started_ = started_ || on; }
    bool started() const { return started_; }

private:
    bool started_ = false;
};

}  // namespace

int ScanCommand(const Args& args) {
    if (args.size() != 1 || args[0].rfind("--", 0) == 0) throw UsageError{"scan needs GAME_FOLDER"};

    Workspace ws;
    ScanFrontend ui;
    ws.settings.gameFolder = ws.edSelected = args[0];

    // The scan's own count, taken before "Sync List" may fall back on an older list file.
    int listed = 0;
    RunAddonScan(ws, ui, [&] {
        listed = std::stoi(ws.Edit1);
        SyncList(ws, ui);
    });
    if (!ui.started()) return ui.exitStatus();
    if (listed == 0) {
        std::cout << 0 << std::endl;
        ui.showMessage(Notice::Guard, "no list found to save");
        return ui.exitStatus();
    }

    for (int r = 1; r <= listed; ++r)
        std::cout << ws.StringGrid1.cell(0, r) << '\t' << ws.StringGrid1.cell(1, r) << '\n';
    std::cout << listed << std::endl;

    SaveList(ws, ui);
    return ui.exitStatus();
}

}  // namespace quorvel::cli
