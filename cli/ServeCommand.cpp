// quorvel-cli serve: the hosting service without a window, until SIGINT or SIGTERM.
#include <chrono>
#include <iostream>

#include "cli/Arguments.h"
#include "cli/CliFrontend.h"
#include "cli/Commands.h"
#include "host/HostingService.h"
#include "util/Errors.h"
#include "util/Settings.h"
#include "util/StopRequests.h"

namespace quorvel::cli {

namespace {

struct ServeOptions {
    std::string uploadFolder, port, login, password;
    ftpserver::ServerOptions limits;
};

// The server's limits, each a whole number on the command line.
struct LimitOption {
    std::string_view name;
    void (*set)(ftpserver::ServerOptions&, std::size_t);
};
constexpr LimitOption kLimitOptions[] = {
    {"--idle-timeout", [](auto& o, std::size_t s) { o.idleTimeout = std::chrono::seconds(s); }},
    {"--login-timeout", [](auto& o, std::size_t s) { o.loginTimeout = std::chrono::seconds(s); }},
    {"--data-timeout", [](auto& o, std::size_t s) { o.dataTimeout = std::chrono::seconds(s); }},
    {"--max-connections", [](auto& o, std::size_t n) { o.maxConnections = n; }},
    {"--max-per-address", [](auto& o, std::size_t n) { o.maxPerAddress = n; }},
    {"--failed-login-delay-ms", [](auto& o, std::size_t ms) { o.failedLoginDelay = std::chrono::milliseconds(ms); }},
};

ServeOptions ParseServeArguments(const Args& args) {
    const Arguments a = ParseArguments(
        args, {{"--port", true}, {"--login", true}, {"--password-file", true}, {"--idle-timeout", true},
               {"--login-timeout", true}, {"--data-timeout", true}, {"--max-connections", true},
               {"--max-per-address", true}, {"--failed-login-delay-ms", true}});
    if (a.words.size() != 1) throw UsageError{"serve needs one UPLOAD_FOLDER"};
    const CurrentSettings defaults;
    const auto file = a.values.find("--password-file");
    ServeOptions options{a.words[0], a.value("--port", defaults.serverPort), a.value("--login", defaults.serverLogin),
                         file == a.values.end() ? defaults.serverPassword : ReadPasswordFile(file->second)};
    for (const auto& [name, set] : kLimitOptions) {
        const auto given = a.values.find(name);
        if (given == a.values.end()) continue;
        // ParseArguments has checked it is a whole number of at most nine digits.
        set(options.limits, static_cast<std::size_t>(std::stoul(given->second)));
    }
    return options;
}

}  // namespace

int ServeCommand(const Args& args) {
    const ServeOptions options = ParseServeArguments(args);

    // SIGINT and SIGTERM (Ctrl+C or a closed console on Windows) are awaited below; taken before
    // the server's threads start.
    StopRequests stopRequests;

    // Server log lines come from connection threads: one whole line at a time.
    PrintedLog serverLog;
    HostingService service([&serverLog](std::string line) { serverLog.append(std::move(line)); }, options.limits);
    service.setLogin(options.login, options.password);
    service.setUploadFolder(options.uploadFolder);

    CliFrontend ui;
    if (!StartServer(!options.uploadFolder.empty(), options.port, service, serverLog, ui)) return ui.exitStatus();
    serverLog.append("listening on port " + std::to_string(service.listeningPort()));

    stopRequests.wait();

    StopServer(service, serverLog);
    return 0;
}

}  // namespace quorvel::cli
