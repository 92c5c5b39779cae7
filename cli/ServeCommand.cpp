// quorvel-cli serve: the hosting service without a window, until SIGINT or SIGTERM.
#include <csignal>
#include <fstream>
#include <iostream>
#include <mutex>
#include <pthread.h>

#include "cli/CliFrontend.h"
#include "cli/Commands.h"
#include "host/HostingService.h"
#include "util/Errors.h"
#include "util/Workspace.h"

namespace quorvel::cli {

namespace {

struct ServeOptions {
    std::string uploadFolder;
    std::string port = "21", login = "MyLogin", password = "TeaKettles";
};

// The password is read from a file, so that it never shows on a command line.
std::string ReadPasswordFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Error(FileOpenErrorMessage(file, errno));
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

ServeOptions ParseArguments(const Args& args) {
    ServeOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        const bool hasValue = i + 1 < args.size();
        if (word == "--port" && hasValue) {
            options.port = args[++i];
        } else if (word == "--login" && hasValue) {
            options.login = args[++i];
        } else if (word == "--password-file" && hasValue) {
            options.password = ReadPasswordFile(args[++i]);
        } else if (!word.starts_with("--") && options.uploadFolder.empty()) {
            options.uploadFolder = word;
        } else {
            throw UsageError{"serve: unexpected argument " + word};
        }
    }
    if (options.uploadFolder.empty()) throw UsageError{"serve: UPLOAD_FOLDER missing"};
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
    const ServeOptions options = ParseArguments(args);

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
