#pragma once
// A foreign FTP host for the client's tests: pyftpdlib serving a folder on 127.0.0.1.
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/support/Process.h"

namespace quorvel::test {

class ForeignFtpHost {
public:
    ForeignFtpHost(const std::string& folder, const std::string& user, const std::string& password)
        : process_({kDebianPython, QUORVEL_SOURCE_DIR "/tests/client/download_ftp_server.py", folder, user, password}) {
        // The script prints the port it was given once it listens.
        for (int i = 0; i < 400 && port_ == 0; ++i) {
            std::string out = process_.output();
            if (out.find('\n') != std::string::npos) port_ = std::stoi(out);
            else std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        if (port_ == 0) throw std::runtime_error("the foreign FTP host did not start");
    }
    int port() const { return port_; }

private:
    BackgroundProcess process_;
    int port_ = 0;
};

}  // namespace quorvel::test
