#pragma once
// Checking what extraction delivered: every addon file the server list names is hashed where it
// landed below the extract folder and compared with the host's addon key.
#include <string>
#include <vector>

#include "client/Extract.h"
#include "inventory/AddonLists.h"
#include "util/LogSink.h"
#include "util/Outcome.h"

namespace quorvel {

// Where the addon file `addonName` (a listed name such as "\AddOns\a.pbo") lands below
// `extractFolder`; empty for a name that would leave the folder.
std::string LandedPath(const std::string& extractFolder, const std::string& addonName);

// The addon files of the server rows whose download name is `downloadName`, each checked where
// it landed: one failure per file that is missing or whose content differs from the host's key
// ("Verify failed : <addon name> from <download name>", with the cause). Empty when all match.
// A file whose key `written` holds (the run that just wrote it keyed its bytes as they went in)
// is not read again; every other file is read where it landed.
std::vector<Outcome> VerifyItem(const ServerAddonList& server, const std::string& downloadName,
                                const std::string& extractFolder, const WrittenKeys* written = nullptr);

// What became of one item of the mismatch list in a run.
struct ItemResult {
    std::string name;        // its download name
    bool delivered = false;  // its archive arrived, or its files were already in place
    std::vector<Outcome> failures;
};

// Gives each failure of an extraction to the item whose archive it names ("... from <name>");
// one that names no single item spoils every delivered item.
void AssignExtractionFailures(std::vector<ItemResult>& items, std::vector<Outcome> failures);

struct VerifyCounts {
    std::size_t listed = 0, delivered = 0, verified = 0, failed = 0;
};

// Checks every delivered item that has not failed yet where it landed. Each mismatch becomes a
// failure of its item and a "Verify failed : ..." line in the client log; the summary line
// "Sync : <n> items listed, <n> delivered, <n> verified, <n> failed" ends the log.
VerifyCounts VerifyItems(std::vector<ItemResult>& items, const ServerAddonList& server,
                         const std::string& extractFolder, LogSink& clientLog, const WrittenKeys* written = nullptr);

}  // namespace quorvel
