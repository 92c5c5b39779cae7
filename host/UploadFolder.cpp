#include "host/UploadFolder.h"

#include <cerrno>
#include <deque>
#include <optional>
#include <string_view>
#include <unistd.h>

#include "host/ArchiveQueue.h"
#include "host/ZipWriter.h"
#include "inventory/ListFiles.h"
#include "util/DirSearch.h"
#include "util/Errors.h"
#include "util/FileOps.h"
#include "util/Paths.h"

namespace quorvel {

namespace {

// Addons in the game's own AddOns folder ship with the game, so they start unticked.
// The test is on the first seven bytes exactly: letter case counts.
bool StartsTicked(std::string_view addonName) {
    return addonName.substr(0, 7) != "\\AddOns";
}

// Busy mode is left on every way out, also when packing fails: the controls first, the cursor last.
struct BusyMode {
    Frontend& ui;
    bool controlsDisabled = false;
    bool active = true;

    explicit BusyMode(Frontend& frontend) : ui(frontend) {}
    BusyMode(const BusyMode&) = delete;
    BusyMode& operator=(const BusyMode&) = delete;
    ~BusyMode() { leave(); }
    void leave() {
        if (!active) return;
        active = false;
        if (controlsDisabled) ui.busyControls(BusyOperation::PackAndCopy, false);
        ui.busyCursor(false);
    }
};

}  // namespace

std::string EntryValue(const std::string& entryText) {
    const auto equals = entryText.find('=');
    if (equals != std::string::npos) return entryText.substr(equals + 1);
    return entryText.size() > 1 ? entryText.substr(1) : std::string();
}

std::string FindAddonFileName(const std::string& gameFolder, const std::string& entryValue) {
    std::string relative = entryValue;
    for (char& ch : relative)
        if (ch == '\\') ch = kPathSeparator;
    const std::string pattern = JoinPath(gameFolder, relative);
    // Mask 47: a file of any attribute, hidden and system ones included, but no folder.
    DirSearch search(pattern, 47);
    DirEntry entry;
    if (!search.next(entry)) throw Error(FileOpenErrorMessage(pattern, ENOENT));
    return entry.name;
}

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

void ShowFiles(Workspace& ws) {
    const std::string& folder = ws.settings.uploadFolder;
    if (!folder.empty()) {
        // Mask 64: plain files only; subfolders and hidden files stay. Names are taken first so
        // that deleting cannot disturb the search.
        std::vector<std::string> names;
        ListFolderNames(JoinPath(folder, "*.*"), 64, names);
        for (const auto& name : names) RemoveFile(JoinPath(folder, name));  // also read-only ones; a failure is ignored
    }
    ws.Memo1.clear();
}

void PackAndCopy(Workspace& ws, Frontend& ui) {
    if (ws.Edit4.empty() || ws.settings.uploadFolder.empty()) {
        ui.showMessage(Notice::Guard, "You did not selected a directory to upload from");
        return;
    }
    if (ws.CheckListBox2.count() == 0) return;

    ws.Memo1.clear();
    ws.ListBox1.clear();
    ui.busyCursor(true);
    BusyMode busy(ui);
    ShowFiles(ws);
    ui.busyControls(BusyOperation::PackAndCopy, true);
    busy.controlsDisabled = true;

    const std::string gameFolder = ws.settings.gameFolder;
    const std::string uploadFolder = ws.settings.uploadFolder;
    std::optional<AddonFileIndex> index;
    ArchiveQueue queue(ArchiveQueue::DefaultParallel(), &ws.AbMeter1);

    // Archives are written ahead on worker threads; rows, log lines and the counter follow
    // here, on the caller's thread, strictly in entry order.
    struct Packed {
        int entry;
        std::string value, archiveName;
    };
    std::deque<Packed> packed;
    int c = 0;
    const auto finishOldest = [&] {
        ui.runBlocking([&] { queue.finishOldest(); });
        const Packed done = packed.front();
        packed.pop_front();
        ws.StringGrid3.setCell(0, c + 1, ws.StringGrid1.cell(0, done.entry + 1));
        ws.StringGrid3.setCell(1, c + 1, ws.StringGrid1.cell(1, done.entry + 1));
        ws.StringGrid3.setCell(2, c + 1, done.archiveName);
        ws.StringGrid3.setRowCount(c + 2);
        ws.Memo1.append("\\" + done.value);
        ++c;
        ws.Edit14 = std::to_string(c);
    };

    const auto entries = ws.CheckListBox2.items();  // as they stood when the run began
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        if (!entries[i].checked) continue;
        const std::string value = EntryValue(entries[i].text);
        std::string archiveName;
        std::vector<ZipInput> inputs;
        try {
            ui.runBlocking([&] {
                if (!index) index.emplace(gameFolder);
                archiveName = FindAddonFileName(gameFolder, value) + ".zip";
                inputs = index->filesNamed(archiveName.substr(0, archiveName.size() - 4));
            });
        } catch (...) {
            while (!packed.empty()) finishOldest();  // the entries before this one are kept
            throw;
        }
        while (queue.pending() >= queue.lookahead()) finishOldest();
        queue.add(JoinPath(uploadFolder, archiveName), std::move(inputs));
        packed.push_back({i, value, archiveName});
    }
    while (!packed.empty()) finishOldest();

    ui.showMessage(Notice::Info, "All files packed and moved to the upload folder !");
    SaveServerList(ws, ui);
    busy.leave();
    RefreshUploadListing(ws);
}

}  // namespace quorvel
