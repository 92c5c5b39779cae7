#include "client/Download.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <string_view>

#include "client/Mismatch.h"
#include "client/TransferLog.h"
#include "ftp/FtpClient.h"
#include "inventory/ListFiles.h"
#include "util/Errors.h"
#include "util/Paths.h"

namespace quorvel {

namespace {

constexpr const char* kSomethingWrong = "Something is wrong !";

// A name that would place the file anywhere but directly in the download folder.
bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string_view("/\\:\0\r\n", 6)) == std::string_view::npos;
}

// A new, empty, hidden file in `folder` to receive a download until it is complete.
std::string CreateIncomingFile(const std::string& folder) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = JoinPath(folder, ".incoming-" + std::to_string(::getpid()) + "-" +
                                                std::to_string(counter++) + ".part");
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) throw Error(FileOpenErrorMessage(path, errno));
    }
    throw Error("Cannot create a file in " + folder);
}

// Fetches `name` under a temporary name and moves it over the destination only when it is
// complete, so a failed download keeps the copy that was there before.
void FetchReplacing(FtpClient& ftp, const std::string& name, const std::string& folder) {
    const std::string destination = JoinPath(folder, name);
    const std::string incoming = CreateIncomingFile(folder);
    try {
        ftp.Get(name, incoming);
        if (std::rename(incoming.c_str(), destination.c_str()) != 0) RaiseLastOSError();
    } catch (...) {
        ::unlink(incoming.c_str());
        throw;
    }
}

}  // namespace

Outcome DownloadFile(const DownloadPlace& place, ClientSession& session, const std::string& name, LogSink& clientLog,
                     Frontend& ui) {
    if (!place.folderPicked) {
        ui.showMessage(Notice::Guard, " No Download folder picked :)");
        return Outcome::Failure(" No Download folder picked :)", {});
    }
    FtpClient& ftp = session.ftp();
    TransferState& state = session.transfer();
    state.CurrentDownloadName = name;
    // No connection, or image type refused: not caught here, the calling operation ends.
    ui.runBlocking([&] {
        ftp.TransferType(FtpTransferType::Binary);
        state.ExpectedSize = ftp.Size(name);
    });

    const std::string& folder = place.folder;
    std::string cause;
    if (!IsPlainFileName(name)) {
        cause = "\"" + name + "\" is not a plain file name";
    } else if (folder.empty()) {
        cause = "no download folder is set";
    } else {
        TransferLogBinding log(session, clientLog);
        try {
            ui.runBlocking([&] { FetchReplacing(ftp, name, folder); });
            return Outcome::Success();
        } catch (const std::exception& e) {
            cause = e.what();
        }
    }
    clientLog.append(kSomethingWrong);
    return Outcome::Failure(kSomethingWrong, name + ": " + cause);
}

Outcome RetrieveServerList(const DownloadPlace& place, ClientSession& session, ClientLists lists, LogSink& clientLog,
                           Frontend& ui) {
    Outcome fetched = DownloadFile(place, session, kServerListFile, clientLog, ui);
    ReadServerList(place.folder, lists.server, ui, [&] { ShowDiff(lists.local, lists.server, lists.mismatch, ui); });
    return fetched;
}

}  // namespace quorvel
