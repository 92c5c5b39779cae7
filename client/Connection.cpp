#include "client/Connection.h"

#include <charconv>
#include <exception>
#include <functional>
#include <string_view>
#include <vector>

#include "client/TransferLog.h"
#include "ftp/FtpClient.h"
#include "util/Errors.h"

namespace quorvel {

namespace {

// Runs a network call off the window's thread; false when it failed.
bool Succeeds(Frontend& ui, const std::function<void()>& call) {
    try {
        ui.runBlocking(call);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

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
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value, base);
    bool whole = !rest.empty() && rest.front() != '-' && rest.front() != '+' && error == std::errc{} &&
                 end == rest.data() + rest.size();
    if (negative) value = -value;
    if (!whole || value < -2147483648LL || value > 2147483647LL)
        throw Error("'" + text + "' is not a valid integer value");
    return static_cast<int>(value);
}

void ConnectToServer(Workspace& ws, Frontend& ui, ClientSession& session) {
    FtpClient& ftp = session.ftp();
    ftp.Host = ws.Edit2;
    ftp.Port = PortFromText(ws.Edit3);  // a bad text stops here, with the new host already set
    ftp.Username = ws.Edit12;
    ftp.Password = ws.Edit13;

    if (!Succeeds(ui, [&] { ftp.Connect(); })) {
        ui.showMessage(Notice::Guard, "Maybe the server is not running");
        return;
    }
    ws.Memo3.append("trying to connect to server...");

    if (ftp.Connected()) {
        if (!Succeeds(ui, [&] { ftp.Login(); })) {
            ui.showMessage(Notice::Guard, "Wrong password or loginname !");
            ui.runBlocking([&] { ftp.Disconnect(); });
            return;
        }
        ws.Memo3.append("trying to login to server...");
    }

    if (ftp.Connected()) {
        // Proves the data path; a failure here is silent and leaves the client logged in.
        TransferLogBinding log(session, ws.Memo3);
        std::vector<std::string> listing;
        if (Succeeds(ui, [&] { listing = ftp.List(); })) {
            ws.ListBox2 = std::move(listing);
            ws.Memo3.append("connected to server");
        }
    }
}

void DisconnectFromServer(Workspace& ws, Frontend& ui, ClientSession& session) {
    FtpClient& ftp = session.ftp();
    ui.runBlocking([&] {
        ftp.Abort();  // without a connection this fails, and nothing else happens
        ftp.Disconnect();
    });
    ws.Memo3.append("Dissconnected from server");
}

}  // namespace quorvel
