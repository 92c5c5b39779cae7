// Fetches files from an FTP host through "Connect To Server" and DownloadFile, with the
// transfer log on, writing the client log to standard output as it grows.
//   download_bench HOST PORT LOGIN PASSWORD DOWNLOAD_FOLDER NAME...
#include <iostream>
#include <string>

#include "cli/CliFrontend.h"
#include "client/ClientSession.h"
#include "client/Connection.h"
#include "client/Download.h"

int main(int argc, char** argv) {
    if (argc < 7) {
        std::cerr << "usage: download_bench HOST PORT LOGIN PASSWORD DOWNLOAD_FOLDER NAME...\n";
        return 2;
    }
    // Messages on standard error (a guard fails the run), the client log on standard output.
    quorvel::cli::CliFrontend ui(std::cerr);
    quorvel::cli::PrintedLog log;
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
    return ui.guarded() ? 1 : status;
}
