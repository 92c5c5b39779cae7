// quorvel-cli serve: the hosting service without a window, until SIGINT or SIGTERM.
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
};

ServeOptions ParseServeArguments(const Args& args) {
    const Arguments a = ParseArguments(args, {{"--port", true}, {"--login", true}, {"--password-file", true}});
    if (a.words.size() != 1) throw UsageError{"serve needs one UPLOAD_FOLDER"};
    const CurrentSettings defaults;
    const auto file = a.values.find("--password-file");
    return {a.words[0], a.value("--port", defaults.serverPort), a.value("--login", defaults.serverLogin),
            file == a.values.end() ? defaults.serverPassword : ReadPasswordFile(file->second)};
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
    HostingService service([&printer](std::string line) { printer.print(line); });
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
