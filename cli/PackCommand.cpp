#include <iostream>

#include "cli/Arguments.h"
#include "cli/CliFrontend.h"
#include "cli/Commands.h"
#include "host/UploadFolder.h"

namespace quorvel::cli {

namespace {

// The upload log is printed as it grows; the table and the listing are the window's to show.
class QuietPackEvents : public PackEvents {
public:
    void archivePacked(int, const ListRecord&) override {}
    void uploadListing(std::vector<std::string>) override {}
};

}  // namespace

int PackCommand(const Args& args) {
    const Arguments a = ParseArguments(args, {{"--all", false}, {"--keep-unchanged", false}});
    if (a.words.size() != 2) throw UsageError{"pack needs GAME_FOLDER and UPLOAD_FOLDER"};
    const bool all = a.flags.contains("--all");
    const auto& folders = a.words;

    CliFrontend ui;
    PrintedLog uploadLog;
    LocalAddonList local;
    HostingList hosting;

    // The local list comes from addonlistfile.dat in the current folder, as "Sync List" loads it.
    SyncList(local, hosting, ui);
    if (ui.guarded()) return ui.exitStatus();
    if (all)
        for (int i = 0; i < hosting.entries.count(); ++i) hosting.entries.setChecked(i, true);

    QuietPackEvents events;
    PackAndCopy({folders[0], folders[1], local, hosting.entries.items()}, events, uploadLog, nullptr, ui,
                {.keepUnchanged = a.flags.contains("--keep-unchanged")});
    return ui.exitStatus();
}

}  // namespace quorvel::cli
