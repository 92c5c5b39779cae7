// quorvel-cli serve: the hosting service without a window, until SIGINT or SIGTERM.
#include <charconv>
#include <chrono>
#include <csignal>
#include <iostream>
#include <mutex>
#include <pthread.h>

#include "cli/Arguments.h"
#include "cli/CliFrontend.h"
#include "cli/Commands.h"
#include "host/HostingService.h"
#include "util/Errors.h"
#include "util/Workspace.h"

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
        const std::string& text = given->second;
        std::size_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || error != std::errc{} || end != text.data() + text.size())
            throw UsageError{std::string(name) + " needs a whole number"};
        set(options.limits, value);
    }
    return options;
}

// Server log lines come from connection threads: one whole line at a time, flushed.
class LogPrinter {
public:
    void print(const std::string& line) {
        std::lock_guard lock(mutex_);
        std::cout << line << std::endl;
    }

private:
    std::mutex mutex_;
};

}  // namespace

int ServeCommand(const Args& args) {
    const ServeOptions options = ParseServeArguments(args);

    // SIGINT and SIGTERM are taken by sigwait below, on this thread only; every thread started
    // from here on inherits the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    Workspace ws;
    ws.Edit4 = ws.settings.uploadFolder = options.uploadFolder;
    ws.Edit6 = ws.settings.serverLogin = options.login;
    ws.Edit7 = ws.settings.serverPassword = options.password;
    ws.Edit8 = options.port;
    ServerPortChanged(ws);

    LogPrinter printer;
    HostingService service([&printer](std::string line) { printer.print(line); }, options.limits);
    service.setLogin(ws.Edit6, ws.Edit7);
    service.setUploadFolder(ws.settings.uploadFolder);

    CliFrontend ui;
    StartServer(ws, ui, service);
    if (ui.guarded()) return ui.exitStatus();
    for (const auto& line : ws.Memo2.lines()) printer.print(line);
    printer.print("listening on port " + std::to_string(service.listeningPort()));

    int received = 0;
    sigwait(&stopSignals, &received);

    StopServer(ws, service);
    printer.print(ws.Memo2.lines().back());
    return 0;
}

}  // namespace quorvel::cli
