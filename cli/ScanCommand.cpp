// quorvel-cli scan GAME_FOLDER [--rehash]: the addon scan, then "Save List". Standard output holds the
// table, one "relative addon path<TAB>addon key" line per listed file and then their number;
// every message goes to standard error. Keys of files unchanged since an earlier scan come from
// the key cache unless --rehash is given.
#include <iostream>
#include <string>

#include "cli/Arguments.h"
#include "cli/CliFrontend.h"
#include "cli/Commands.h"
#include "host/UploadFolder.h"
#include "inventory/AddonScan.h"
#include "inventory/ListFiles.h"

namespace quorvel::cli {

namespace {

constexpr std::size_t kOutputBlock = 64 * 1024;

}  // namespace

int ScanCommand(const Args& args) {
    const Arguments a = ParseArguments(args, {{"--rehash", false}});
    if (a.words.size() != 1) throw UsageError{"scan needs GAME_FOLDER"};

    CliFrontend ui(std::cerr);
    LocalAddonList local;
    HostingList hosting;
    ScanIntoList rows(local);
    const auto listed = RunAddonScan(a.words[0], rows, ui, [&] { SyncList(local, hosting, ui); },
                                     {.rehash = a.flags.contains("--rehash")});
    if (!listed) return ui.exitStatus();

    // The scan's own count: "Sync List" may have fallen back on an older list file, which is
    // neither shown nor saved again as this scan's result.
    if (*listed == 0) {
        std::cout << 0 << std::endl;
        ui.showMessage(Notice::Guard, "no list found to save");
        return ui.exitStatus();
    }

    // Written in large blocks: a table of many thousand rows is a few hundred kilobytes.
    std::string block;
    for (int r = 1; r <= *listed; ++r) {
        block.append(local.table.cell(0, r)).append(1, '\t').append(local.table.cell(1, r)).append(1, '\n');
        if (block.size() >= kOutputBlock || r == *listed) {
            std::cout.write(block.data(), static_cast<std::streamsize>(block.size()));
            block.clear();
        }
    }
    std::cout << *listed << std::endl;

    SaveList(local, ui);
    return ui.exitStatus();
}

}  // namespace quorvel::cli
