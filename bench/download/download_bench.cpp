// Fetches files from an FTP host through "Connect To Server" and DownloadFile, with the
// transfer log on, writing the client log to standard output as it grows.
//   download_bench HOST PORT LOGIN PASSWORD DOWNLOAD_FOLDER NAME...
#include <atomic>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>

#include "client/ClientSession.h"
#include "client/Connection.h"
#include "client/Download.h"
#include "util/Workspace.h"

namespace {

class Frontend final : public quorvel::Frontend {
public:
    void showMessage(quorvel::Notice, const std::string& text) override {
        std::cerr << text << std::endl;
        failed = true;
    }
    bool failed = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7) {
        std::cerr << "usage: download_bench HOST PORT LOGIN PASSWORD DOWNLOAD_FOLDER NAME...\n";
        return 2;
    }
    quorvel::Workspace ws;
    ws.Edit2 = argv[1];
    ws.Edit3 = argv[2];
    ws.Edit12 = argv[3];
    ws.Edit13 = argv[4];
    ws.Edit10 = ws.settings.downloadFolder = argv[5];
    Frontend ui;
    quorvel::ClientSession session;

    std::atomic<bool> done{false};
    std::thread echo([&] {
        std::size_t printed = 0;
        for (bool last = false; !last;) {
            last = done;
            auto lines = ws.Memo3.linesFrom(printed, nullptr);
            for (const auto& line : lines) std::cout << line << '\n';
            std::cout.flush();
            printed += lines.size();
            if (!last) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    int status = 0;
    try {
        quorvel::ConnectToServer(ws, ui, session);
        for (int i = 6; i < argc; ++i) quorvel::DownloadFile(ws, ui, session, argv[i]);
        for (const auto& line : ws.Memo3.lines())
            if (line == "Something is wrong !") status = 1;
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        status = 1;
    }
    done = true;
    echo.join();
    return ui.failed ? 1 : status;
}
