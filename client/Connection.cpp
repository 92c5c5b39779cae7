/*
 * Connects the session's FTP client to a host, logs in, lists the host's folder, and disconnects
 * again. Every network call goes through the frontend's blocking runner. ConnectToServer sets the
 * endpoint and the remembered passive mode first, then connects, logs in and lists, in that order.
 * A failed step becomes a notice to the user and an Outcome whose cause is the exception's text.
 * PortFromText turns the port field into a number before anything is sent.
 */
#include "client/Connection.h"

#include <charconv>
#include <exception>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "client/TransferLog.h"
#include "ftp/FtpClient.h"
#include "util/Errors.h"

namespace quorvel {

namespace {

constexpr const char* kNotRunning = "Maybe the server is not running";
constexpr const char* kWrongLogin = "Wrong password or loginname !";
constexpr const char* kNoListing = "The host's folder could not be listed";

// Runs a network call off the window's thread; the failure's text when it failed.
std::optional<std::string> Fails(Frontend& ui, const std::function<void()>& call) {
    try {
        ui.runBlocking(call);
        return std::nullopt;
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
}

}  // namespace

// Examples: " $1F" and "0x1f" give 31, "-80" gives -80, while "0x" alone, "--5", "12a" and "" all
// throw.
int PortFromText(const std::string& text) {
    std::string_view rest = text;
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    bool negative = false;
    if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    int base = 10;
    if (!rest.empty() && rest.front() == '$') {
        base = 16;
        rest.remove_prefix(1);
    } else if (rest.size() > 1 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        base = 16;
        rest.remove_prefix(2);
    }
    long long value = 0;
    // from_chars reads a leading '-' by itself, so the check below rejects a second sign or a sign
    // placed after "$" or "0x".
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value, base);
    bool whole = !rest.empty() && rest.front() != '-' && rest.front() != '+' && error == std::errc{} &&
                 end == rest.data() + rest.size();
    if (negative) value = -value;
    // The range is checked after the sign is applied, so "-2147483648" is accepted and
    // "2147483648" is not.
    if (!whole || value < -2147483648LL || value > 2147483647LL)
        throw Error("'" + text + "' is not a valid integer value");
    return static_cast<int>(value);
}

ConnectResult ConnectToServer(const ConnectRequest& request, ClientSession& session, LogSink& clientLog,
                              Frontend& ui) {
    FtpClient& ftp = session.ftp();
    FtpEndpoint endpoint = ftp.endpoint();
    endpoint.host = request.host;
    ftp.setEndpoint(endpoint);
    endpoint.port = PortFromText(request.portText);  // a bad text stops here, with the new host already set
    endpoint.username = request.login;
    endpoint.password = request.password;
    ftp.setEndpoint(endpoint);
    // This must follow the endpoint update, so the remembered lookup uses the new host and port.
    session.applyRememberedPassive();

    if (auto cause = Fails(ui, [&] { ftp.connect(); })) {
        ui.showMessage(Notice::Guard, kNotRunning);
        return {Outcome::Failure(kNotRunning, *cause), {}};
    }
    clientLog.append("trying to connect to server...");

    // connect can return without a connection; login is then skipped, and the check below reports
    // it.
    if (ftp.connected()) {
        if (auto cause = Fails(ui, [&] { ftp.login(); })) {
            ui.showMessage(Notice::Guard, kWrongLogin);
            // After a refused login the connection is closed, so the next connect starts fresh.
            ui.runBlocking([&] { ftp.disconnect(); });
            return {Outcome::Failure(kWrongLogin, *cause), {}};
        }
        clientLog.append("trying to login to server...");
    }

    if (!ftp.connected()) return {Outcome::Failure(kNotRunning, "the host closed the connection"), {}};
    // Proves the data path; a failure here is silent and leaves the client logged in.
    TransferLogBinding log(session, clientLog);
    ConnectResult result;
    auto cause = Fails(ui, [&] { result.listing = ftp.list(); });
    // This runs before the listing's failure is checked, so a host whose active mode just failed
    // is remembered even when the listing itself failed.
    session.rememberPassiveIfNeeded();
    if (cause) {
        result.outcome = Outcome::Failure(kNoListing, *cause);
        return result;
    }
    clientLog.append("connected to server");
    return result;
}

void DisconnectFromServer(ClientSession& session, LogSink& clientLog, Frontend& ui) {
    FtpClient& ftp = session.ftp();
    ui.runBlocking([&] {
        ftp.abort();  // without a connection this fails, and nothing else happens
        ftp.disconnect();
    });
    clientLog.append("Dissconnected from server");
}

}  // namespace quorvel
