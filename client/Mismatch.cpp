#include "client/Mismatch.h"

#include <atomic>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "client/Download.h"
#include "client/Extract.h"
#include "client/Verify.h"
#include "util/DirSearch.h"
#include "util/FileOps.h"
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

}  // namespace

void ShowDiff(const LocalAddonList& local, const ServerAddonList& server, CheckList& mismatch, Frontend& ui) {
    const Grid& localTable = local.table;
    const Grid& serverTable = server.table;
    if (localTable.cell(0, 1).empty() || serverTable.cell(0, 1).empty()) {
        ui.showMessage(Notice::Guard, "no list found to save");
        return;
    }
    mismatch.clear();
    // Rows 1 up to and including the row count on both sides; keys compared byte for byte.
    std::unordered_set<std::string> localKeys;
    for (int l = 1; l <= localTable.rowCount(); ++l) localKeys.insert(localTable.cell(1, l));
    for (int r = 1; r <= serverTable.rowCount(); ++r)
        if (!localKeys.count(serverTable.cell(1, r))) mismatch.add(serverTable.cell(2, r), true);
}

std::vector<Outcome> DownloadTheZips(const std::vector<CheckItem>& items, const DownloadPlace& place,
                                     ClientSession& session, LogSink& clientLog, Frontend& ui) {
    std::vector<Outcome> failures;
    for (const auto& item : items) {
        if (!item.checked) continue;
        Outcome fetched = DownloadFile(place, session, item.text, clientLog, ui);
        if (!fetched) failures.push_back(std::move(fetched));
    }
    return failures;
}

std::vector<Outcome> ExtractTheZips(const ExtractRequest& request, LogSink& clientLog, PercentMeter* percent,
                                    Frontend& ui) {
    if (request.items.empty()) {
        ui.showMessage(Notice::Guard, "Nothing in the difference list");
        return {};
    }
    if (!request.foldersPicked) {
        ui.showMessage(Notice::Guard, " Define download or Extract folder please !");
        return {};
    }
    // One run at a time: a click that arrives while the window waits for a run does nothing.
    if (extracting.exchange(true)) return {};
    struct Done {
        ~Done() { extracting = false; }
    } done;

    const std::string& downloadFolder = request.downloadFolder;
    if (percent) *percent = 0;
    std::vector<Outcome> failures;
    ui.runBlocking([&] {
        // Files that are to be checked are keyed as they are written, so the check reads nothing again.
        ExtractionRun run(request.extractFolder, ExtractionRun::DefaultParallel(), percent,
                          [&ui] { return ui.stopping(); },
                          request.verifyWith ? KeyWrittenFiles::Yes : KeyWrittenFiles::No);
        // The entries not extracted are named once the archives added so far are done, also
        // when an archive ends the run.
        const auto finish = [&] {
            failures = run.finish();
            for (const auto& failure : failures) clientLog.append(NotExtractedLine(failure));
        };
        std::vector<ItemResult> verified;
        try {
            for (const auto& item : request.items) {
                if (ui.stopping()) break;  // the window closes or a signal came: the files written stay
                const auto archive = FindArchive(downloadFolder, item.text);
                verified.push_back({item.text, archive.has_value()});
                if (!archive) {
                    clientLog.append("No archive found : " + item.text);
                    verified.back().failures.push_back(Outcome::Failure("No archive found : " + item.text, {}));
                    continue;
                }
                run.add(JoinPath(downloadFolder, *archive));
            }
        } catch (...) {
            finish();
            throw;
        }
        finish();
        if (!request.verifyWith || ui.stopping()) return;
        AssignExtractionFailures(verified, failures);
        const WrittenKeys written = run.writtenKeys();
        VerifyItems(verified, *request.verifyWith, request.extractFolder, clientLog, &written);
    });
    return failures;
}

void RemoveZipFiles(const std::string& folder, LogSink& clientLog) {
    if (folder.empty()) return;
    std::vector<std::string> names;
    ListFolderNames(JoinPath(folder, "*.zip"), 0, names);  // no hidden or system files, no folders
    for (const auto& name : names) {
        clientLog.append(name);
        RemoveFile(JoinPath(folder, name));  // a file that stays is not reported
    }
}

}  // namespace quorvel
