// Fetches files from an FTP host through "Connect To Server" and DownloadFile, with the
// transfer log on, writing the client log to standard output as it grows.
//   download_bench HOST PORT LOGIN PASSWORD DOWNLOAD_FOLDER NAME...
#include <iostream>
#include <mutex>
#include <string>

#include "client/ClientSession.h"
#include "client/Connection.h"
#include "client/Download.h"
#include "util/LogSink.h"

namespace {

class Frontend final : public quorvel::Frontend {
public:
    void showMessage(quorvel::Notice, const std::string& text) override {
        std::cerr << text << std::endl;
        failed = true;
    }
    bool failed = false;
};

// The client log on standard output, line by line as it grows.
class PrintedLog final : public quorvel::LogSink {
public:
    void append(std::string line) override {
        std::lock_guard lock(mutex_);
        std::cout << line << std::endl;
    }

private:
    std::mutex mutex_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7) {
        std::cerr << "usage: download_bench HOST PORT LOGIN PASSWORD DOWNLOAD_FOLDER NAME...\n";
        return 2;
    }
    Frontend ui;
    PrintedLog log;
    quorvel::ClientSession session;
    const quorvel::DownloadPlace place{true, argv[5]};
    int status = 0;
    try {
        const auto connected = quorvel::ConnectToServer({argv[1], argv[2], argv[3], argv[4]}, session, log, ui);
        if (!connected.outcome) {
            std::cerr << connected.outcome.describe() << std::endl;
            status = 1;
        }
        for (int i = 6; i < argc; ++i) {
            const auto fetched = quorvel::DownloadFile(place, session, argv[i], log, ui);
            if (!fetched) {
                std::cerr << fetched.describe() << std::endl;
                status = 1;
            }
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        status = 1;
    }
    return ui.failed ? 1 : status;
}
