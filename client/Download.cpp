#include "client/Download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string_view>
#include <thread>
#include <vector>

#include "client/Mismatch.h"
#include "client/TransferLog.h"
#include "ftp/FtpClient.h"
#include "inventory/ListFiles.h"
#include "util/DirSearch.h"
#include "util/Errors.h"
#include "util/FileOps.h"
#include "util/Paths.h"

namespace quorvel {

namespace {

constexpr const char* kSomethingWrong = "Something is wrong !";

// A name that would place the file anywhere but directly in the download folder.
bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string_view("/\\:\0\r\n", 6)) == std::string_view::npos;
}

// The hidden file a download of `name` from this host grows in until it is complete. Its name
// records what it belongs to, so that a later download of the same name from the same host,
// still announced at the same size, can go on where this one stopped.
std::string PartialName(const std::string& name, const FtpClient& ftp, std::int64_t announced) {
    const FtpEndpoint& host = ftp.endpoint();
    return ".incoming-" + name + "." + host.host + "-" + std::to_string(host.port) + "." + std::to_string(announced) +
           ".part";
}

// Where to start: the size of the matching partial file when one is there and shorter than the
// announced size; 0 otherwise. Every other partial of the same name no longer matches anything
// and is removed.
std::int64_t ResumeFrom(const std::string& folder, const std::string& name, const std::string& partial,
                        std::int64_t announced) {
    std::vector<std::string> partials;
    ListFolderNames(JoinPath(folder, ".incoming-" + name + ".*.part"), Attr::Hidden, partials);
    std::int64_t from = 0;
    for (const auto& found : partials) {
        const std::string path = JoinPath(folder, found);
        if (found == partial && announced > 0) {
            struct stat st {};
            if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size < announced) {
                from = st.st_size;
                continue;
            }
        }
        ::unlink(path.c_str());
    }
    return from;
}

std::int64_t FileBytes(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// A file that arrived shorter than the host announced was cut off on the way or changed while
// it was sent; it is not the archive the host holds.
void RequireAnnouncedSize(const std::string& path, std::int64_t announced) {
    if (announced < 0) return;  // no size announced
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) RaiseLastOSError();
    if (st.st_size < announced) throw Error("The transfer ended short of the announced size");
}

// Fetches `name` under its partial name and moves it over the destination only when it is
// complete, so a failed download keeps the copy that was there before. A partial that stopped
// on a broken connection or a cancel is kept for the next try; any other failure removes it.
void FetchReplacing(FtpClient& ftp, const std::string& name, const std::string& folder, std::int64_t announced) {
    const std::string destination = JoinPath(folder, name);
    const std::string partial = PartialName(name, ftp, announced);
    const std::string incoming = JoinPath(folder, partial);
    std::int64_t from = ResumeFrom(folder, name, partial, announced);
    try {
        try {
            ftp.get(name, incoming, from);
        } catch (const FtpError& e) {
            if (e.kind() != FtpFailure::ResumeRefused) throw;
            SetHidden(incoming, false);  // Windows refuses to write a hidden file anew
            ftp.get(name, incoming, 0);  // the host cannot go on where it stopped: start over
        }
        RequireAnnouncedSize(incoming, announced);
        SetHidden(incoming, false);  // the attribute would move with it
        if (std::rename(incoming.c_str(), destination.c_str()) != 0) RaiseLastOSError();
    } catch (const FtpError& e) {
        // Kept only when it holds a part of the file and not all of it: the next try goes on from there.
        const std::int64_t got = FileBytes(incoming);
        const bool resumable = (e.transient() || e.cancelled()) && got > 0 && got < announced;
        if (!resumable)
            ::unlink(incoming.c_str());
        else
            SetHidden(incoming, true);  // kept for the next try, out of sight as its name says
        throw;
    } catch (...) {
        ::unlink(incoming.c_str());
        throw;
    }
}

// A connection the host or a failure closed is opened and logged in again before a retry.
void ReconnectIfClosed(FtpClient& ftp) {
    if (ftp.connected()) return;
    ftp.connect();
    ftp.login();
}

std::string PauseText(std::chrono::milliseconds pause) {
    if (pause.count() % 1000 == 0) return std::to_string(pause.count() / 1000) + " s";
    return std::to_string(pause.count()) + " ms";
}

// A failure that may mend itself (a reset, a timeout, a 4xx reply) is tried again after the
// next pause, logged; false when it is permanent, the retries are used up, or the run was
// cancelled.
bool PauseBeforeRetry(ClientSession& session, const std::string& name, const FtpError& failure, std::size_t attempt,
                      LogSink& clientLog, Frontend& ui) {
    const auto& pauses = session.retryPauses;
    if (!failure.transient() || attempt >= pauses.size()) return false;
    const auto pause = pauses[attempt];
    clientLog.append("Retry " + std::to_string(attempt + 1) + " of " + std::to_string(pauses.size()) + " in " +
                     PauseText(pause) + " : " + name + " (" + failure.what() + ")");
    FtpClient& ftp = session.ftp();
    // Waited in short slices so that cancel() ends the pause at once.
    ui.runBlocking([&] {
        const auto until = std::chrono::steady_clock::now() + pause;
        while (!ftp.cancelled() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_until(std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(50)));
    });
    return !ftp.cancelled();
}

}  // namespace

Outcome DownloadFile(const DownloadPlace& place, ClientSession& session, const std::string& name, LogSink& clientLog,
                     Frontend& ui) {
    if (!place.folderPicked) {
        ui.showMessage(Notice::Guard, " No Download folder picked :)");
        return Outcome::Failure(" No Download folder picked :)", {});
    }
    const auto failed = [&](const std::string& cause) {
        clientLog.append(kSomethingWrong);
        return Outcome::Failure(kSomethingWrong, name + ": " + cause);
    };
    // A name that is no plain file name is never sent: one holding a line break would not even
    // be a single command.
    const std::string& folder = place.folder;
    if (!IsPlainFileName(name)) return failed("\"" + name + "\" is not a plain file name");
    if (folder.empty()) return failed("no download folder is set");

    FtpClient& ftp = session.ftp();
    TransferState& state = session.transfer();
    state.CurrentDownloadName = name;
    // Only a connection that was there is made again: without one the operation ends at once.
    const bool wasConnected = ftp.connected();
    for (std::size_t attempt = 0;; ++attempt) {
        // No connection, or image type refused: not caught here, the calling operation ends.
        try {
            ui.runBlocking([&] {
                if (attempt > 0) ReconnectIfClosed(ftp);
                ftp.setTransferType(FtpTransferType::Binary);
                state.ExpectedSize = ftp.size(name).value_or(-1);  // -1: no size announced
            });
        } catch (const FtpError& e) {
            if (wasConnected && PauseBeforeRetry(session, name, e, attempt, clientLog, ui)) continue;
            throw;
        }
        const std::int64_t announced = state.ExpectedSize;

        std::string cause;
        {
            TransferLogBinding log(session, clientLog);
            try {
                ui.runBlocking([&] { FetchReplacing(ftp, name, folder, announced); });
                session.rememberPassiveIfNeeded();
                return Outcome::Success();
            } catch (const FtpError& e) {
                cause = e.what();
                if (PauseBeforeRetry(session, name, e, attempt, clientLog, ui)) continue;
            } catch (const std::exception& e) {
                cause = e.what();
            }
        }
        session.rememberPassiveIfNeeded();
        return failed(cause);
    }
}

Outcome RetrieveServerList(const DownloadPlace& place, ClientSession& session, ClientLists lists, LogSink& clientLog,
                           Frontend& ui) {
    Outcome fetched = DownloadFile(place, session, kServerListFile, clientLog, ui);
    ReadServerList(place.folder, lists.server, ui, [&] { ShowDiff(lists.local, lists.server, lists.mismatch, ui); });
    return fetched;
}

}  // namespace quorvel
