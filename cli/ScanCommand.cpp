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

namespace quorvel::cli {

int ScanCommand(const Args& args) {
    if (args.size() != 1 || args[0].rfind("--", 0) == 0) throw UsageError{"scan needs GAME_FOLDER"};

    CliFrontend ui(std::cerr);
    LocalAddonList local;
    HostingList hosting;
    ScanIntoList rows(local);
    const auto listed = RunAddonScan(args[0], rows, ui, [&] { SyncList(local, hosting, ui); });
    if (!listed) return ui.exitStatus();

    // The scan's own count: "Sync List" may have fallen back on an older list file, which is
    // neither shown nor saved again as this scan's result.
    if (*listed == 0) {
        std::cout << 0 << std::endl;
        ui.showMessage(Notice::Guard, "no list found to save");
        return ui.exitStatus();
    }

    for (int r = 1; r <= *listed; ++r)
        std::cout << local.table.cell(0, r) << '\t' << local.table.cell(1, r) << '\n';
    std::cout << *listed << std::endl;

    SaveList(local, ui);
    return ui.exitStatus();
}

}  // namespace quorvel::cli
