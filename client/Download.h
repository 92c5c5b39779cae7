#pragma once
// Single-file downloads into the download folder, with the transfer log in the client log.
#include <string>

#include "client/ClientSession.h"
#include "inventory/AddonLists.h"
#include "util/CheckList.h"
#include "util/Frontend.h"
#include "util/LogSink.h"
#include "util/Outcome.h"

namespace quorvel {

// Where downloads go: `folderPicked` tells whether the download folder field holds a text.
struct DownloadPlace {
    bool folderPicked = false;
    std::string folder;
};

// Fetches `name` from the host into the download folder. " No Download folder picked :)" when
// none is picked. A failed transfer logs "Something is wrong !" and comes back as a failure with
// its cause; no connection, or the image type refused, throws. A failed download keeps the
// earlier copy.
Outcome DownloadFile(const DownloadPlace& place, ClientSession& session, const std::string& name, LogSink& clientLog,
                     Frontend& ui);

// The tables "Retrieve Server List" fills: the server list, compared with the local list into
// the mismatch list.
struct ClientLists {
    const LocalAddonList& local;
    ServerAddonList& server;
    CheckList& mismatch;
};
// "Retrieve Server List": downloads the server list file, reads it into the server list and
// shows the difference. Returns the download's outcome.
Outcome RetrieveServerList(const DownloadPlace& place, ClientSession& session, ClientLists lists, LogSink& clientLog,
                           Frontend& ui);

}  // namespace quorvel
