#include "client/Mismatch.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <unistd.h>
#include <unordered_set>

#include "client/Download.h"
#include "client/Extract.h"
#include "util/DirSearch.h"
#include "util/Paths.h"

namespace quorvel {

namespace {

// The archive an item names, as found in the download folder: the first file matching the
// item's text as a pattern (hidden, system and read-only files too, folders not). An item
// naming anything outside the download folder finds nothing.
std::optional<std::string> FindArchive(const std::string& downloadFolder, const std::string& item) {
    if (downloadFolder.empty() || item.empty() || item.find_first_of("/\\") != std::string::npos)
        return std::nullopt;
    DirSearch search(JoinPath(downloadFolder, item), Attr::ReadOnly | Attr::Hidden | Attr::System | Attr::Archive);
    DirEntry entry;
    if (!search.next(entry)) return std::nullopt;
    return entry.name;
}

std::atomic<bool> extracting{false};

// Entries not extracted, one log line each, and the archives they belong to.
class FailedArchives {
public:
    explicit FailedArchives(TextLog& log) : log_(log) {}
    void add(const EntryFailure& failure) {
        log_.append("Not extracted : " + failure.entry + " from " + failure.archive + " (" + failure.cause + ")");
        std::lock_guard lock(mutex_);
        archives_.insert(failure.archive);
    }
    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return archives_.size();
    }

private:
    TextLog& log_;
    mutable std::mutex mutex_;
    std::set<std::string> archives_;
};

}  // namespace

void ShowDiff(Workspace& ws, Frontend& ui) {
    if (ws.StringGrid1.cell(0, 1).empty() || ws.StringGrid2.cell(0, 1).empty()) {
        ui.showMessage(Notice::Guard, "no list found to save");
        return;
    }
    ws.CheckListBox1.clear();
    // Rows 1 up to and including the row count on both sides; keys compared byte for byte.
    std::unordered_set<std::string> localKeys;
    for (int l = 1; l <= ws.StringGrid1.rowCount(); ++l) localKeys.insert(ws.StringGrid1.cell(1, l));
    for (int r = 1; r <= ws.StringGrid2.rowCount(); ++r)
        if (!localKeys.count(ws.StringGrid2.cell(1, r))) ws.CheckListBox1.add(ws.StringGrid2.cell(2, r), true);
}

void DownloadTheZips(Workspace& ws, Frontend& ui, ClientSession& session) {
    const auto items = ws.CheckListBox1.items();
    for (const auto& item : items)
        if (item.checked) DownloadFile(ws, ui, session, item.text);
}

std::size_t ExtractTheZips(Workspace& ws, Frontend& ui) {
    if (ws.CheckListBox1.count() == 0) {
        ui.showMessage(Notice::Guard, "Nothing in the difference list");
        return 0;
    }
    if (ws.Edit10.empty() || ws.Edit11.empty()) {
        ui.showMessage(Notice::Guard, " Define download or Extract folder please !");
        return 0;
    }
    // One run at a time: a click that arrives while the window waits for a run does nothing.
    if (extracting.exchange(true)) return 0;
    struct Done {
        ~Done() { extracting = false; }
    } done;

    const auto items = ws.CheckListBox1.items();  // every item, ticked or not
    const std::string downloadFolder = ws.settings.downloadFolder;
    const std::string extractFolder = ws.settings.extractFolder;
    ws.AbMeter2 = 0;
    FailedArchives failed(ws.Memo3);
    ui.runBlocking([&] {
        ExtractionRun run(extractFolder, ExtractionRun::DefaultParallel(), &ws.AbMeter2,
                          [&failed](const EntryFailure& f) { failed.add(f); });
        for (const auto& item : items) {
            const auto archive = FindArchive(downloadFolder, item.text);
            if (!archive) {
                ws.Memo3.append("No archive found : " + item.text);
                continue;
            }
            run.add(JoinPath(downloadFolder, *archive));
        }
        run.finish();
    });
    return failed.count();
}

void RemoveZipFiles(Workspace& ws) {
    const std::string& folder = ws.settings.downloadFolder;
    if (folder.empty()) return;
    std::vector<std::string> names;
    ListFolderNames(JoinPath(folder, "*.zip"), 0, names);  // no hidden or system files, no folders
    for (const auto& name : names) {
        ws.Memo3.append(name);
        ::unlink(JoinPath(folder, name).c_str());  // a file that stays is not reported
    }
}

}  // namespace quorvel
