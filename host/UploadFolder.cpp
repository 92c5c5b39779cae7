#include "host/UploadFolder.h"

#include <string_view>

#include "inventory/ListFiles.h"
#include "util/DirSearch.h"
#include "util/Errors.h"
#include "util/Paths.h"

namespace quorvel {

namespace {

[[noreturn]] void NotBuilt() { throw Error("not built yet"); }

// Addons in the game's own AddOns folder ship with the game, so they start unticked.
// The test is on the first seven bytes exactly: letter case counts.
bool StartsTicked(std::string_view addonName) {
    return addonName.substr(0, 7) != "\\AddOns";
}

}  // namespace

void SyncList(Workspace& ws, Frontend& ui) {
    if (ws.StringGrid1.cell(0, 1).empty()) OpenList(ws, ui);
    if (ws.StringGrid1.cell(0, 1).empty()) {
        ui.showMessage(Notice::Guard, "There was no list found");
        return;
    }
    ws.CheckListBox2.clear();
    for (int r = 1; r <= ws.StringGrid1.rowCount() - 1; ++r) {
        const std::string& name = ws.StringGrid1.cell(0, r);
        ws.CheckListBox2.add(name, StartsTicked(name));
        ws.Edit5 = std::to_string(r);
    }
}

void RefreshUploadListing(Workspace& ws) {
    ws.ListBox1.clear();
    if (ws.settings.uploadFolder.empty()) return;
    // Mask 63 admits every entry: files, subfolders, hidden ones, "." and "..".
    ListFolderNames(JoinPath(ws.settings.uploadFolder, "*.*"), 63, ws.ListBox1);
}

void PackAndCopy(Workspace&, Frontend&) { NotBuilt(); }
void ShowFiles(Workspace&) { NotBuilt(); }

}  // namespace quorvel
