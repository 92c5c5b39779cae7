#include "host/UploadFolder.h"

#include <cerrno>
#include <deque>
#include <optional>
#include <set>
#include <string_view>
#include <unistd.h>

#include "host/ArchiveQueue.h"
#include "host/KeptArchives.h"
#include "host/WrittenArchives.h"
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

// Packing's busy part ends on every way out, also when packing fails.
class PackBusy {
public:
    explicit PackBusy(PackEvents& events) : events_(events) { events_.packStarted(); }
    ~PackBusy() { leave(); }
    PackBusy(const PackBusy&) = delete;
    PackBusy& operator=(const PackBusy&) = delete;
    void leave() {
        if (!busy_) return;
        busy_ = false;
        events_.packEnded();
    }

private:
    PackEvents& events_;
    bool busy_ = true;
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
    // A file of any attribute, hidden and system ones included, but no folder.
    DirSearch search(pattern, Attr::AnyFile & ~Attr::Directory);
    DirEntry entry;
    if (!search.next(entry)) throw Error(FileOpenErrorMessage(pattern, ENOENT));
    return entry.name;
}

void SyncList(LocalAddonList& local, HostingList& hosting, Frontend& ui) {
    if (local.table.cell(0, 1).empty()) OpenList(local, ui);
    if (local.table.cell(0, 1).empty()) {
        ui.showMessage(Notice::Guard, "There was no list found");
        return;
    }
    hosting.entries.clear();
    for (int r = 1; r <= local.table.rowCount() - 1; ++r) {
        const std::string& name = local.table.cell(0, r);
        hosting.entries.add(name, StartsTicked(name));
        hosting.count = r;
    }
}

std::vector<std::string> UploadListing(const std::string& uploadFolder) {
    std::vector<std::string> names;
    if (uploadFolder.empty()) return names;
    // Every entry: files, subfolders, hidden ones, "." and "..".
    ListFolderNames(JoinPath(uploadFolder, "*.*"), Attr::AnyFile, names);
    return names;
}

namespace {

// Deletes the plain files of the upload folder but those named in `spared`.
void EmptyUploadFolder(const std::string& folder, const std::set<std::string>& spared) {
    if (folder.empty()) return;
    // The device bit admits no hidden, system or folder entry: plain files only; subfolders and
    // hidden files stay. Names are taken first so that deleting cannot disturb the search.
    std::vector<std::string> names;
    ListFolderNames(JoinPath(folder, "*.*"), Attr::Device, names);
    for (const auto& name : names)
        if (!spared.contains(name)) RemoveFile(JoinPath(folder, name));  // also read-only ones; a failure is ignored
}

}  // namespace

void ShowFiles(const std::string& folder, LogSink& uploadLog) {
    EmptyUploadFolder(folder, {});
    uploadLog.clear();
}

std::optional<int> PackAndCopy(const PackRequest& request, PackEvents& events, LogSink& uploadLog,
                               PercentMeter* percent, Frontend& ui, const PackOptions& options) {
    if (request.uploadFolder.empty()) {
        ui.showMessage(Notice::Guard, "You did not selected a directory to upload from");
        return std::nullopt;
    }
    if (request.entries.empty()) return std::nullopt;

    const std::string& gameFolder = request.gameFolder;
    const std::string& uploadFolder = request.uploadFolder;
    const Grid& local = request.local.table;
    uploadLog.clear();
    events.uploadListing({});
    PackBusy busy(events);
    // Archives the earlier server list names are spared by the clean-out until it is known
    // whether they can stay; those this run does not make are deleted after it.
    std::optional<KeptArchives> earlier;
    std::optional<WrittenArchives> known;  // archives an earlier run wrote, as it left them
    if (options.keepUnchanged) {
        earlier.emplace(uploadFolder);
        known.emplace(WrittenArchives::Load(uploadFolder));
    }
    WrittenArchives written(uploadFolder);  // this run's archives, for the next run
    EmptyUploadFolder(uploadFolder, earlier ? earlier->named() : std::set<std::string>{});
    uploadLog.clear();

    std::optional<AddonFileIndex> index;
    ArchiveQueue queue(ArchiveQueue::DefaultParallel(), percent);

    // Archives are written ahead on worker threads; rows, log lines and the counter follow
    // here, on the caller's thread, strictly in entry order.
    struct Packed {
        int entry;
        std::string value, archiveName;
        bool firstOfName;  // the archive this entry asked for was not asked for before
    };
    std::deque<Packed> packed;
    std::vector<ListRecord> rows;
    std::set<std::string> made;  // archive names of this run
    const auto finishOldest = [&] {
        ui.runBlocking([&] { queue.finishOldest(); });
        const Packed done = packed.front();
        packed.pop_front();
        if (done.firstOfName) written.record(done.archiveName, local.cell(1, done.entry + 1));
        rows.push_back({local.cell(0, done.entry + 1), local.cell(1, done.entry + 1), done.archiveName});
        uploadLog.append("\\" + done.value);
        events.archivePacked(static_cast<int>(rows.size()), rows.back());
    };

    const auto& entries = request.entries;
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
        const std::string& key = local.cell(1, i + 1);
        KeepCheck keep = KeepCheck::None;
        if (earlier && earlier->recorded(archiveName, local.cell(0, i + 1), key))
            keep = known->unchanged(archiveName, key) ? KeepCheck::Entries : KeepCheck::Full;
        queue.add(JoinPath(uploadFolder, archiveName), std::move(inputs), keep);
        const bool firstOfName = made.insert(archiveName).second;
        packed.push_back({i, value, archiveName, firstOfName});
    }
    while (!packed.empty()) finishOldest();
    if (earlier)
        for (const auto& name : earlier->named())
            if (!made.contains(name)) RemoveFile(JoinPath(uploadFolder, name));

    written.save();
    ui.showMessage(Notice::Info, "All files packed and moved to the upload folder !");
    SaveServerList(uploadFolder, rows, ui);
    busy.leave();
    events.uploadListing(UploadListing(uploadFolder));
    return static_cast<int>(rows.size());
}

}  // namespace quorvel
