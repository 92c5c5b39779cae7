// quorvel-cli sync HOST --download DIR --extract DIR [--port N] [--login NAME] [--password-file FILE]:
// the client page's steps in a row. "Open List" (addonlistfile.dat in the current folder),
// "Connect To Server", "Retrieve Server List" (ending with the mismatch list, every item
// ticked), "Download the Zip's" and "Extract the Zip's". The client log goes to standard output
// as it grows; the first step that fails ends the command with exit status 1, and so does an
// archive entry that was not extracted (the log names it). Missing download
// and extract folders are created, as the folder choosers create them.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "cli/Arguments.h"
#include "cli/CliFrontend.h"
#include "cli/Commands.h"
#include "client/ClientSession.h"
#include "client/Connection.h"
#include "client/Download.h"
#include "client/Mismatch.h"
#include "inventory/ListFiles.h"
#include "util/Errors.h"
#include "util/Workspace.h"

namespace quorvel::cli {

namespace {

// Prints the lines a log gains, from a thread of its own, so that the transfer log shows while
// a file arrives.
class LogEcho {
public:
    explicit LogEcho(const TextLog& log) : log_(log), thread_([this] { run(); }) {}
    ~LogEcho() {
        stop_ = true;
        thread_.join();
        flush();
    }
    LogEcho(const LogEcho&) = delete;
    LogEcho& operator=(const LogEcho&) = delete;

    void flush() {
        std::lock_guard lock(mutex_);
        auto lines = log_.linesFrom(printed_, nullptr);
        if (lines.empty()) return;
        for (const auto& line : lines) std::cout << line << '\n';
        std::cout.flush();
        printed_ += lines.size();
    }

private:
    void run() {
        while (!stop_) {
            flush();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    const TextLog& log_;
    std::mutex mutex_;
    std::size_t printed_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Messages come after the log lines that preceded them.
class SyncFrontend : public CliFrontend {
public:
    explicit SyncFrontend(LogEcho& echo) : echo_(echo) {}
    void showMessage(Notice kind, const std::string& text) override {
        echo_.flush();
        CliFrontend::showMessage(kind, text);
    }

private:
    LogEcho& echo_;
};

struct SyncOptions {
    std::string host, download, extract, port, login, password;
};

SyncOptions Parse(const Args& args) {
    const Arguments a = ParseArguments(args, {{"--download", true}, {"--extract", true}, {"--port", true},
                                              {"--login", true}, {"--password-file", true}});
    if (a.words.size() != 1 || !a.values.contains("--download") || !a.values.contains("--extract"))
        throw UsageError{"sync needs HOST, --download DIR and --extract DIR"};
    const CurrentSettings defaults;
    const auto file = a.values.find("--password-file");
    return {a.words[0],
            a.value("--download", ""),
            a.value("--extract", ""),
            a.value("--port", defaults.clientPort),
            a.value("--login", defaults.clientLogin),
            file == a.values.end() ? defaults.clientPassword : ReadPasswordFile(file->second)};
}

bool LogHolds(const TextLog& log, std::size_t from, const std::string& line) {
    for (const auto& l : log.linesFrom(from, nullptr))
        if (l == line) return true;
    return false;
}

}  // namespace

int SyncCommand(const Args& args) {
    const SyncOptions o = Parse(args);
    // As the folder choosers do, a folder that does not exist yet is created.
    for (const auto& folder : {o.download, o.extract}) std::filesystem::create_directories(folder);

    Workspace ws;
    ws.settings.clientAddress = ws.Edit2 = o.host;
    ws.settings.clientPort = ws.Edit3 = o.port;
    ws.settings.clientLogin = ws.Edit12 = o.login;
    ws.settings.clientPassword = ws.Edit13 = o.password;
    ws.settings.downloadFolder = ws.Edit10 = o.download;
    ws.settings.extractFolder = ws.Edit11 = o.extract;

    LogEcho echo(ws.Memo3);
    SyncFrontend ui(echo);
    ClientSession session;
    auto failed = [&] { return ui.guarded() || LogHolds(ws.Memo3, 0, "Something is wrong !"); };

    OpenList(ws, ui);
    if (failed()) return 1;

    const std::size_t before = ws.Memo3.lineCount();
    ConnectToServer(ws, ui, session);
    if (failed() || !LogHolds(ws.Memo3, before, "connected to server")) return 1;

    RetrieveServerList(ws, ui, session);
    if (failed()) return 1;
    if (ws.CheckListBox1.count() == 0) return 0;  // the player already has every addon

    DownloadTheZips(ws, ui, session);
    if (failed()) return 1;
    const std::size_t notExtracted = ExtractTheZips(ws, ui);
    return failed() || notExtracted > 0 ? 1 : 0;
}

}  // namespace quorvel::cli
