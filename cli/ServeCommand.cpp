// quorvel-cli serve: the hosting service without a window, until SIGINT or SIGTERM.
#include <csignal>
#include <iostream>
#include <pthread.h>

#include "cli/Arguments.h"
#include "cli/CliFrontend.h"
#include "cli/Commands.h"
#include "host/HostingService.h"
#include "util/Errors.h"
#include "util/Settings.h"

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

    // Server log lines come from connection threads: one whole line at a time.
    PrintedLog serverLog;
    HostingService service([&serverLog](std::string line) { serverLog.append(std::move(line)); });
    service.setLogin(options.login, options.password);
    service.setUploadFolder(options.uploadFolder);

    CliFrontend ui;
    if (!StartServer(!options.uploadFolder.empty(), options.port, service, serverLog, ui)) return ui.exitStatus();
    serverLog.append("listening on port " + std::to_string(service.listeningPort()));

    int received = 0;
    sigwait(&stopSignals, &received);

    StopServer(service, serverLog);
    return 0;
}

}  // namespace quorvel::cli
