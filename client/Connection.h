#pragma once
// Connecting to a host and leaving it.
#include <string>

#include "client/ClientSession.h"
#include "util/Frontend.h"
#include "util/Workspace.h"

namespace quorvel {

void ConnectToServer(Workspace& ws, Frontend& ui, ClientSession& session);       // Button5Click
void DisconnectFromServer(Workspace& ws, Frontend& ui, ClientSession& session);  // Button17Click "dissconnect"

// The port field's text as a whole number: blanks before it, a sign, decimal digits or "$"/"0x"
// and hexadecimal digits, within 32 bits. Throws Error("'%s' is not a valid integer value").
int PortFromText(const std::string& text);

}  // namespace quorvel
