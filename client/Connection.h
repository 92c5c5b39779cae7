#pragma once
// Connecting to a host and leaving it.
#include "client/ClientSession.h"
#include "util/Frontend.h"
#include "util/Workspace.h"

namespace quorvel {

void ConnectToServer(Workspace& ws, Frontend& ui, ClientSession& session);       // Button5Click
void DisconnectFromServer(Workspace& ws, Frontend& ui, ClientSession& session);  // Button17Click "dissconnect"

}  // namespace quorvel
