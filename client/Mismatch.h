#pragma once
// The mismatch list and what is done with it: bulk download, extraction, removal.
#include <atomic>
#include <string>
#include <vector>

#include "client/ClientSession.h"
#include "client/Download.h"
#include "inventory/AddonLists.h"
#include "util/CheckList.h"
#include "util/Frontend.h"
#include "util/LogSink.h"
#include "util/PercentMeter.h"
#include "util/Outcome.h"

namespace quorvel {

// "Show Diff": every server row whose key is on no local row goes into the mismatch list,
// ticked, by its download name; "no list found to save" when either list is empty.
void ShowDiff(const LocalAddonList& local, const ServerAddonList& server, CheckList& mismatch, Frontend& ui);
// "Download the Zip's": every ticked item, in order; the failures, each with its cause.
std::vector<Outcome> DownloadTheZips(const std::vector<CheckItem>& items, const DownloadPlace& place,
                                     ClientSession& session, LogSink& clientLog, Frontend& ui);

struct ExtractRequest {
    std::vector<CheckItem> items;  // the whole mismatch list, ticked or not
    bool foldersPicked = false;    // both folder fields hold a text
    std::string downloadFolder, extractFolder;
    // When set, every item whose archive was found is checked where it landed once the run is
    // done, with its lines and the summary in the client log (see VerifyItems).
    const ServerAddonList* verifyWith = nullptr;
};
// "Extract the Zip's": unpacks the archive of every item below the extract folder ("No archive
// found : " and the item in the client log when there is none). "Nothing in the difference
// list" and " Define download or Extract folder please !" as guards. Every entry that was not
// extracted gets a "Not extracted : <entry> from <archive> (<cause>)" line in the client log, also
// when a failure ends the run, which is then thrown; returns those entries, each with its cause.
// Ends within moments once ui.stopping() answers true, every file whole: the old one or the new.
std::vector<Outcome> ExtractTheZips(const ExtractRequest& request, LogSink& clientLog, PercentMeter* percent,
                                    Frontend& ui);
// "Remove ZipFiles": deletes the download folder's archives, logging each name.
void RemoveZipFiles(const std::string& downloadFolder, LogSink& clientLog);

}  // namespace quorvel
