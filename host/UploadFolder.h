#pragma once
// Choosing the addons to host and packing them, one ZIP archive each, into the upload folder.
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "inventory/AddonLists.h"
#include "inventory/ListFiles.h"
#include "util/CheckList.h"
#include "util/Frontend.h"
#include "util/LogSink.h"
#include "util/PercentMeter.h"

namespace quorvel {

// The addons offered for hosting, one entry per local list row; `count` as last reported.
struct HostingList {
    CheckList entries;
    int count = 0;
};

// What packing reports while it runs, on the caller's thread and in order.
class PackEvents {
public:
    virtual ~PackEvents() = default;
    // The upload folder is about to be emptied: packing is busy from here until packEnded.
    virtual void packStarted() {}
    // Archive number `count` is in place: `row` is its upload-table row (addon name, key, archive name).
    virtual void archivePacked(int count, const ListRecord& row) = 0;
    // The busy part is over, on every way out (a failure included).
    virtual void packEnded() {}
    // The names now in the upload folder (empty while packing runs).
    virtual void uploadListing(std::vector<std::string> names) = 0;
};

// "Sync List": opens the local list first when it is empty, then offers every row of it for
// hosting (addons of "\AddOns" unticked); "There was no list found" when it stays empty.
void SyncList(LocalAddonList& local, HostingList& hosting, Frontend& ui);

struct PackRequest {
    std::string gameFolder;
    std::string uploadFolder;  // empty: none chosen
    const LocalAddonList& local;
    std::vector<CheckItem> entries;  // the hosting list as it stands when the run begins
};
struct PackOptions {
    // Archives whose server-list record names the same addon and key, and which still hold the
    // same files intact, stay as they are; otherwise the upload folder is cleaned out first.
    bool keepUnchanged = false;
};
// "Pack And Copy": empties the upload folder, writes one archive per ticked entry, logs "\" and
// the entry's value for each, shows "All files packed and moved to the upload folder !" and
// saves the server list. "You did not selected a directory to upload from" without an upload
// folder. Returns the number of archives made; throws the failure that ends a run.
std::optional<int> PackAndCopy(const PackRequest& request, PackEvents& events, LogSink& uploadLog,
                               PercentMeter* percent, Frontend& ui, const PackOptions& options = {});

// "ShowFiles": deletes the plain files of the upload folder and clears the upload log.
void ShowFiles(const std::string& uploadFolder, LogSink& uploadLog);
// The text that finds an entry's file below the game folder: what follows the first "=", or
// else the text from its second character on (a relative addon path without its backslash).
std::string EntryValue(const std::string& entryText);
// Name, as on disk, of the file the entry value names below the game folder; throws the
// file-open error when there is none.
std::string FindAddonFileName(const std::string& gameFolder, const std::string& entryValue);
// Every name in the upload folder, "." and ".." and hidden ones included, unsorted; none when
// no upload folder is set.
std::vector<std::string> UploadListing(const std::string& uploadFolder);

}  // namespace quorvel
