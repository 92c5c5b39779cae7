/*
 * Joins a file service and an FTP server into one hosting service, and gives the Start and Stop
 * actions their checks and log lines. Impl holds both, with the server serving the file service's
 * handlers, and each HostingService method forwards to one of them.
 */
#include "host/HostingService.h"

#include <cctype>
#include <charconv>
#include <climits>

#include "ftp/server/FtpServer.h"
#include "host/FileService.h"
#include "util/DateTime.h"
#include "util/Errors.h"

namespace quorvel {

namespace {

// The decimal conversion of the port text: blanks before the number, an optional sign, digits.
int PortNumber(const std::string& text) {
    // Example: "  +21" loses its blanks and its plus sign, so from_chars sees "21" and gives 21.
    // "21x" is refused because the parse stops before "x", short of the text's end.
    std::string_view digits = text;
    while (!digits.empty() && std::isspace(static_cast<unsigned char>(digits.front()))) digits.remove_prefix(1);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() ||
        (digits.front() == '-' && digits.size() == 1))
        throw Error("'" + text + "' is not a valid integer value");
    return value;
}

}  // namespace

struct HostingService::Impl {
    // The order matters: files is declared before server, so it is built first and destroyed last.
    // The server is given files at construction and holds on to it.
    FileService files;
    ftpserver::FtpServer server;

    Impl(std::function<void(std::string)> logLine, ftpserver::ServerOptions options)
        : files(std::move(logLine)), server(files, options) {}
};

HostingService::HostingService(std::function<void(std::string)> logLine)
    : HostingService(std::move(logLine), ftpserver::ServerOptions{}) {}

HostingService::HostingService(std::function<void(std::string)> logLine, ftpserver::ServerOptions options)
    : impl_(std::make_unique<Impl>(std::move(logLine), options)) {}

// Stopping here ends every connection while the file service still exists, before Impl's members
// are destroyed.
HostingService::~HostingService() { stop(); }

void HostingService::setLogin(std::string login, std::string password) {
    impl_->files.setLogin(std::move(login), std::move(password));
}

void HostingService::setUploadFolder(std::string folder) { impl_->files.setUploadFolder(std::move(folder)); }

void HostingService::start(std::uint16_t port, std::uint16_t dataPort) { impl_->server.start(port, dataPort); }

void HostingService::stop() { impl_->server.stop(); }

bool HostingService::active() const { return impl_->server.active(); }

std::uint16_t HostingService::listeningPort() const { return impl_->server.port(); }

bool StartServer(bool uploadFolderShown, const std::string& portText, HostingService& service, LogSink& serverLog,
                 Frontend& ui) {
    if (!uploadFolderShown) {
        ui.showMessage(Notice::Guard, "select upload directory first !");
        return false;
    }
    const int number = PortNumber(portText);
    const auto port = static_cast<std::uint16_t>(number);
    // The data port is one below the control port, in 16-bit arithmetic: 21 gives 20, and 0 gives
    // 65535.
    const auto dataPort = static_cast<std::uint16_t>(static_cast<unsigned>(number) - 1u);
    service.start(port, dataPort);
    serverLog.append("Server created : " + LongTimeNow());
    return true;
}

void StopServer(HostingService& service, LogSink& serverLog) {
    service.stop();
    serverLog.append("Server Stopped : " + LongTimeNow());
}

}  // namespace quorvel
