#pragma once
// Single-file downloads into the download folder, with the transfer log in the client log.
#include <string>

#include "client/ClientSession.h"
#include "util/Frontend.h"
#include "util/Workspace.h"

namespace quorvel {

// Fetches `name` from the host into the download folder. Logs "Something is wrong !" for a
// failed transfer; throws for no connection. A failed download keeps the earlier copy.
void DownloadFile(Workspace& ws, Frontend& ui, ClientSession& session, const std::string& name);
void RetrieveServerList(Workspace& ws, Frontend& ui, ClientSession& session);  // Button6Click

}  // namespace quorvel
