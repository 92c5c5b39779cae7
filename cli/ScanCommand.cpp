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
#include "util/Workspace.h"

namespace quorvel::cli {

namespace {

constexpr std::size_t kOutputBlock = 64 * 1024;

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
    const Arguments a = ParseArguments(args, {{"--rehash", false}});
    if (a.words.size() != 1) throw UsageError{"scan needs GAME_FOLDER"};

    Workspace ws;
    ScanFrontend ui;
    ws.settings.gameFolder = ws.edSelected = a.words[0];

    RunAddonScan(ws, ui, [&] { SyncList(ws, ui); }, {.rehash = a.flags.contains("--rehash")});
    if (!ui.started()) return ui.exitStatus();

    // Written in large blocks: a table of many thousand rows is a few hundred kilobytes.
    const int listed = std::stoi(ws.Edit1);
    std::string block;
    for (int r = 1; r <= listed; ++r) {
        block.append(ws.StringGrid1.cell(0, r)).append(1, '\t').append(ws.StringGrid1.cell(1, r)).append(1, '\n');
        if (block.size() >= kOutputBlock || r == listed) {
            std::cout.write(block.data(), static_cast<std::streamsize>(block.size()));
            block.clear();
        }
    }
    std::cout << listed << std::endl;

    SaveList(ws, ui);
    return ui.exitStatus();
}

}  // namespace quorvel::cli
