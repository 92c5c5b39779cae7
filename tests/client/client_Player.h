/*
 * Stands in for the player's window during tests: it holds the connection fields, the folder
 * fields, the local and server addon lists, the mismatch check list, the client log, the last
 * listing and a percent meter. Each method forwards these values to one client operation, in the
 * same way the window does. The operations share this state, so their order matters:
 * `retrieveServerList` fills the lists that `showDiff`, `downloadZips` and `extractZips` then
 * read.
 */
#pragma once
// The values a player's window would hand the client operations, held by a test: the fields,
// the lists and the client log. Each operation is called as the window calls it.
#include <atomic>
#include <string>
#include <vector>

#include "client/ClientSession.h"
#include "client/Connection.h"
#include "client/Download.h"
#include "client/Mismatch.h"
#include "inventory/AddonLists.h"
#include "util/CheckList.h"
#include "util/Frontend.h"
#include "util/TextLog.h"

namespace quorvel::test {

struct Player {
    std::string host = "127.0.0.1", port = "21", login = "MyLogin", password = "TeaKettles";
    std::string downloadField, extractField;    // what the folder fields show
    std::string downloadFolder, extractFolder;  // the folders chosen
    LocalAddonList local;
    ServerAddonList server;
    CheckList mismatch;
    TextLog log;
    std::vector<std::string> listing;
    PercentMeter percent;

    // Sets each field and its chosen folder to the same text; the extract folder defaults to
    // empty.
    void useFolders(const std::string& download, const std::string& extract = {}) {
        downloadField = downloadFolder = download;
        extractField = extractFolder = extract;
    }
    // Downloading is enabled only while the download field shows text, while the folder comes from
    // `downloadFolder`, so a test can set the two apart.
    DownloadPlace place() const { return {!downloadField.empty(), downloadFolder}; }

    ConnectResult connect(ClientSession& session, Frontend& ui) {
        ConnectResult result = ConnectToServer({host, port, login, password}, session, log, ui);
        // The listing is replaced only on success, so a failed connect keeps the previous one.
        if (result.outcome) listing = result.listing;
        return result;
    }
    void disconnect(ClientSession& session, Frontend& ui) { DisconnectFromServer(session, log, ui); }
    Outcome download(ClientSession& session, Frontend& ui, const std::string& name) {
        return DownloadFile(place(), session, name, log, ui);
    }
    Outcome retrieveServerList(ClientSession& session, Frontend& ui) {
        return RetrieveServerList(place(), session, {local, server, mismatch}, log, ui);
    }
    void showDiff(Frontend& ui) { ShowDiff(local, server, mismatch, ui); }
    std::vector<Outcome> downloadZips(ClientSession& session, Frontend& ui) {
        return DownloadTheZips(mismatch.items(), place(), session, log, ui);
    }
    std::vector<Outcome> extractZips(Frontend& ui) {
        // Extracting is enabled only when both the download field and the extract field show text.
        const ExtractRequest request{mismatch.items(), !downloadField.empty() && !extractField.empty(), downloadFolder,
                                     extractFolder};
        return ExtractTheZips(request, log, &percent, ui);
    }
    void removeZips() { RemoveZipFiles(downloadFolder, log); }
};

}  // namespace quorvel::test
