#pragma once
// The hosting service: the FTP server over the upload folder, with one login.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ftp/server/ServerOptions.h"
#include "util/Frontend.h"
#include "util/LogSink.h"

namespace quorvel {

class HostingService {
public:
    // `logLine` takes server-log lines made on connection threads; it must not wait for the
    // window's thread (the window's server log model is thread-safe).
    explicit HostingService(std::function<void(std::string)> logLine);
    // With the server's time limits (tests shorten them).
    HostingService(std::function<void(std::string)> logLine, ftpserver::ServerOptions options);
    ~HostingService();  // stops the service
    HostingService(const HostingService&) = delete;
    HostingService& operator=(const HostingService&) = delete;

    // The login copy and the upload folder copy, each replaced as a whole.
    void setLogin(std::string login, std::string password);
    void setUploadFolder(std::string folder);

    // Starts listening on every IPv4 and IPv6 address (a running service keeps its socket and
    // only takes the new data port). Throws Error with the bind failure's text.
    void start(std::uint16_t port, std::uint16_t dataPort);
    // Stops listening, closes every connection and returns when all have ended.
    void stop();
    bool active() const;
    std::uint16_t listeningPort() const;  // the real port, also after asking for port 0

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// "Start Server": "select upload directory first !" without an upload folder shown; otherwise
// listens on `portText` (data port one below) and logs "Server created : " and the time.
// Returns whether the service is now active; throws the conversion or bind failure.
bool StartServer(bool uploadFolderShown, const std::string& portText, HostingService& service, LogSink& serverLog,
                 Frontend& ui);
// "Stop Server": stops the service and logs "Server Stopped : " and the time.
void StopServer(HostingService& service, LogSink& serverLog);

}  // namespace quorvel
