// quorvel-cli sync HOST --download DIR --extract DIR [--port N] [--login NAME] [--password-file FILE]:
// the client page's steps in a row. "Open List" (addonlistfile.dat in the current folder),
// "Connect To Server", "Retrieve Server List" (ending with the mismatch list, every item
// ticked), "Download the Zip's" and "Extract the Zip's". The client log goes to standard output
// as it grows; the first step that fails ends the command with exit status 1, and so does an
// archive entry that was not extracted (the log names it; the other archives are still unpacked).
// The cause of every failure goes to standard error. Missing download and extract folders are
// created, as the folder choosers create them.
#include <filesystem>
#include <iostream>
#include <string>

#include "cli/Arguments.h"
#include "cli/CliFrontend.h"
#include "cli/Commands.h"
#include "client/ClientSession.h"
#include "client/Connection.h"
#include "client/Download.h"
#include "client/Mismatch.h"
#include "inventory/ListFiles.h"
#include "util/Settings.h"

namespace quorvel::cli {

namespace {

struct SyncOptions {
    std::string host, download, extract, port, login, password;
};

SyncOptions Parse(const Args& args) {
    const Arguments a = ParseArguments(args, {{"--download", true}, {"--extract", true}, {"--port", true},
                                              {"--login", true}, {"--password-file", true}});
    if (a.words.size() != 1 || !a.values.contains("--download") || !a.values.contains("--extract"))
        throw UsageError{"sync needs HOST, --download DIR and --extract DIR"};
    const CurrentSettings defaults;
    const auto file = a.values.find("--password-file");
    return {a.words[0],
            a.value("--download", ""),
            a.value("--extract", ""),
            a.value("--port", defaults.clientPort),
            a.value("--login", defaults.clientLogin),
            file == a.values.end() ? defaults.clientPassword : ReadPasswordFile(file->second)};
}

// Prints every failure with its cause; true when there was one.
bool Failed(const CliFrontend& ui, const std::vector<Outcome>& failures) {
    for (const auto& failure : failures) ui.report(failure);
    return !failures.empty();
}

}  // namespace

int SyncCommand(const Args& args) {
    const SyncOptions o = Parse(args);
    // As the folder choosers do, a folder that does not exist yet is created.
    for (const auto& folder : {o.download, o.extract}) std::filesystem::create_directories(folder);

    CliFrontend ui;
    PrintedLog clientLog;
    ClientSession session;
    LocalAddonList local;
    ServerAddonList server;
    CheckList mismatch;
    const DownloadPlace place{!o.download.empty(), o.download};

    OpenList(local, ui);
    if (ui.guarded()) return 1;

    const ConnectResult connected = ConnectToServer({o.host, o.port, o.login, o.password}, session, clientLog, ui);
    if (Failed(ui, connected.outcome ? std::vector<Outcome>{} : std::vector{connected.outcome})) return 1;

    const Outcome fetched = RetrieveServerList(place, session, {local, server, mismatch}, clientLog, ui);
    if (Failed(ui, fetched ? std::vector<Outcome>{} : std::vector{fetched}) || ui.guarded()) return 1;
    if (mismatch.count() == 0) return 0;  // the player already has every addon

    if (Failed(ui, DownloadTheZips(mismatch.items(), place, session, clientLog, ui)) || ui.guarded()) return 1;
    const ExtractRequest extract{mismatch.items(), !o.download.empty() && !o.extract.empty(), o.download, o.extract};
    const bool extractFailed = Failed(ui, ExtractTheZips(extract, clientLog, nullptr, ui));
    return ui.guarded() || extractFailed ? 1 : 0;
}

}  // namespace quorvel::cli
