#pragma once
// Connecting to a host and leaving it.
#include <string>
#include <vector>

#include "client/ClientSession.h"
#include "util/Frontend.h"
#include "util/LogSink.h"
#include "util/Outcome.h"

namespace quorvel {

struct ConnectRequest {
    std::string host, portText, login, password;
};

struct ConnectResult {
    Outcome outcome = Outcome::Success();  // connected, logged in and listed, or why not
    std::vector<std::string> listing;      // the host's listing when it came
};

// "Connect To Server": connects ("Maybe the server is not running"), logs in ("Wrong password
// or loginname !", then disconnects) and lists the host's folder to prove the data path (a
// failure there is silent and leaves the client logged in). Log lines go to `clientLog`;
// "connected to server" ends a success. Throws for a port text that is not a number.
ConnectResult ConnectToServer(const ConnectRequest& request, ClientSession& session, LogSink& clientLog,
                              Frontend& ui);
// "dissconnect": aborts and disconnects; throws when there is no connection.
void DisconnectFromServer(ClientSession& session, LogSink& clientLog, Frontend& ui);

// The port field's text as a whole number: blanks before it, a sign, decimal digits or "$"/"0x"
// and hexadecimal digits, within 32 bits. Throws Error("'%s' is not a valid integer value").
int PortFromText(const std::string& text);

}  // namespace quorvel
