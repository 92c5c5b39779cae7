// quorvel-cli sync HOST --download DIR --extract DIR [--port N] [--login NAME] [--password-file FILE]:
// the client page's steps in a row. "Open List" (addonlistfile.dat in the current folder),
// "Connect To Server", "Retrieve Server List" (ending with the mismatch list, every item
// ticked), "Download the Zip's" and "Extract the Zip's", then every extracted addon file checked
// against the host's key. Each archive is unpacked as soon as it has arrived, while the next one
// downloads, and its files are keyed as they are written; the log lines of the extraction and the
// check follow those of the downloads, as if the steps ran one after the other. The client log
// goes to standard output as it grows. A failing connect or server list ends the command with
// exit status 1; past that a failed item (not downloaded, an entry not extracted, a file that
// does not match its key) does not stop the others: each is named with its cause on standard
// error, a summary line ends the output, and the status is 0 only when every listed item
// arrived and verified. Items whose files already match are not fetched again, so a rerun
// finishes the job. Missing download and extract folders are created, as the folder choosers
// create them.
#include <exception>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>

#include "cli/Arguments.h"
#include "cli/CliFrontend.h"
#include "cli/Commands.h"
#include "client/ClientSession.h"
#include "client/Connection.h"
#include "client/Download.h"
#include "client/ExtractionQueue.h"
#include "client/Mismatch.h"
#include "client/Verify.h"
#include "ftp/FtpClient.h"
#include "inventory/ListFiles.h"
#include "util/FsPath.h"
#include "util/Paths.h"
#include "util/Settings.h"
#include "util/StopRequests.h"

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

// Fetches every item whose files are not already in place, going on past a failed one, and
// hands each archive that arrived to the extraction.
void DownloadItems(std::vector<ItemResult>& items, const SyncOptions& o, const ServerAddonList& server,
                   const DownloadPlace& place, ClientSession& session, LogSink& clientLog, CliFrontend& ui,
                   ExtractionQueue& extraction) {
    std::set<std::string> arrived;  // archives fetched in this run
    for (auto& item : items) {
        if (session.ftp().cancelled()) return;
        // An archive holding several listed files is named once for each; it is fetched once, and
        // never replaced while it is being unpacked.
        if (arrived.contains(item.name)) {
            item.delivered = true;
            continue;
        }
        // A rerun fetches only what is still missing.
        if (VerifyItem(server, item.name, o.extract).empty()) {
            clientLog.append("Already in place : " + item.name);
            item.delivered = true;
            continue;
        }
        try {
            Outcome fetched = DownloadFile(place, session, item.name, clientLog, ui);
            if (fetched) {
                item.delivered = true;
                arrived.insert(item.name);
                extraction.add(item.name, JoinPath(o.download, item.name));
            } else {
                item.failures.push_back(std::move(fetched));
            }
        } catch (const std::exception& e) {
            item.failures.push_back(Outcome::Failure(item.name, e.what()));
        }
    }
}

// Waits for the extraction; each entry not extracted is a failure of its archive's item, as is
// an archive that could not be opened. Returns the keys of the files written.
WrittenKeys ExtractItems(std::vector<ItemResult>& items, ExtractionQueue& extraction, LogSink& clientLog) {
    ExtractionQueue::Result done = extraction.finish();
    for (const auto& failure : done.entries) clientLog.append(NotExtractedLine(failure));
    AssignExtractionFailures(items, std::move(done.entries));
    for (auto& [name, failure] : done.archives)
        for (auto& item : items)
            if (item.name == name) item.failures.push_back(std::move(failure));
    return std::move(done.keys);
}

}  // namespace

int SyncCommand(const Args& args) {
    const SyncOptions o = Parse(args);
    // As the folder choosers do, a folder that does not exist yet is created.
    for (const auto& folder : {o.download, o.extract}) std::filesystem::create_directories(FsPath(folder));

    CliFrontend ui;
    PrintedLog clientLog;
    ClientSession session;
    session.setPassiveHosts(PassiveHosts(PassiveHosts::SharedSettingsFile()));
    // SIGINT and SIGTERM (Ctrl+C or a closed console on Windows) end the running transfer or
    // extraction within moments instead of killing the process mid-write: the FTP engine aborts
    // (ABOR and QUIT where the host answers), the partial download stays for the next run, an
    // extraction stops between two blocks with every file whole, and the command returns.
    const StopRequests signals([&ui, &ftp = session.ftp()] {
        ui.requestStop();
        ftp.cancel();
    });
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

    std::vector<ItemResult> items;
    for (const auto& item : mismatch.items())
        if (item.checked) items.push_back({item.text});
    const auto stoppedBySignal = [&] {
        std::cerr << "Sync : stopped by a signal; what arrived in part is kept for the next run" << std::endl;
        return 128 + signals.received();
    };
    ExtractionQueue extraction(o.extract, [&ui] { return ui.stopping(); });
    DownloadItems(items, o, server, place, session, clientLog, ui, extraction);
    if (signals.received()) return stoppedBySignal();
    const WrittenKeys written = ExtractItems(items, extraction, clientLog);
    if (signals.received()) return stoppedBySignal();

    const VerifyCounts counts = VerifyItems(items, server, o.extract, clientLog, &written);
    for (const auto& item : items) Failed(ui, item.failures);
    return ui.guarded() || counts.failed > 0 ? 1 : 0;
}

}  // namespace quorvel::cli
