#pragma once
// A hosting service over a temp upload folder, started on a free port, for the service tests.
#include <gtest/gtest.h>

#include "host/HostingService.h"
#include "tests/ftp/server_RawClient.h"
#include "tests/support/TempDir.h"
#include "util/Errors.h"
#include "util/TextLog.h"

namespace quorvel::test {

// Failures of the system that replies pass on with its code and text, both the platform's own:
// a folder opened as a file is "access denied" on Windows, a stamp before 1980 an invalid
// parameter.
enum class Fault { NoSuchFile, IsAFolder, InvalidArgument };

inline int CodeOf(Fault fault) {
#ifdef _WIN32
    constexpr int kCodes[] = {2, 5, 87};  // ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_INVALID_PARAMETER
#else
    constexpr int kCodes[] = {2, 21, 22};  // ENOENT, EISDIR, EINVAL
#endif
    return kCodes[static_cast<int>(fault)];
}

inline std::string TextOf(Fault fault) { return SystemErrorText(CodeOf(fault)); }

// "550-System Error.  Code: 2.\r\n550 No such file or directory\r\n" for reply code 550.
inline std::string SystemErrorReply(const std::string& code, Fault fault) {
    return code + "-System Error.  Code: " + std::to_string(CodeOf(fault)) + ".\r\n" + code + " " + TextOf(fault) +
           "\r\n";
}

class HostedFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ftpserver::ServerOptions options;
        options.dataTimeout = std::chrono::milliseconds(3000);
        options.replyTimeout = std::chrono::milliseconds(3000);
        service = std::make_unique<HostingService>([this](std::string line) { log.append(std::move(line)); }, options);
        service->setLogin("MyLogin", "TeaKettles");
        service->setUploadFolder(up.str());
        service->start(0, 0);
        port = service->listeningPort();
    }
    void TearDown() override { service->stop(); }

    RawFtp loggedIn() {
        RawFtp ftp("127.0.0.1", port);
        ftp.login();
        return ftp;
    }

    // A whole transfer over EPSV: the preliminary reply, the data, the final reply.
    struct Transfer {
        std::string preliminary, data, final;
    };
    static Transfer Fetch(RawFtp& ftp, const std::string& command) {
        Transfer t;
        TestSocket channel = ftp.passive();
        t.preliminary = ftp.command(command);
        if (t.preliminary.rfind("1", 0) != 0) return t;
        t.data = channel.readToEnd();
        t.final = ftp.reply();
        return t;
    }

    std::string url(const std::string& path = "/") const {
        return "ftp://MyLogin:TeaKettles@127.0.0.1:" + std::to_string(port) + path;
    }

    TempDir up;
    TextLog log;
    std::unique_ptr<HostingService> service;
    int port = 0;
};

}  // namespace quorvel::test
