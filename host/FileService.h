#pragma once
// The hosting service's handlers: the login check against the login copy, and everything a
// logged-in client can do with the upload folder (list, size, download, facts, status, file
// times, checksums and attributes). Handlers run on the server's worker threads; the login copy
// and the upload folder copy are each replaced as a whole under a lock.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ftp/server/ServerEvents.h"
#include "util/DirSearch.h"

namespace quorvel {

using ftpserver::ClientContext;
using ftpserver::FileStream;
using ftpserver::Listing;

// Raised when a file time cannot be set.
inline constexpr const char* kFileOperationAborted = "File Operation Aborted";

class FileService : public ftpserver::ServerEvents {
public:
    explicit FileService(std::function<void(std::string)> logLine);

    void setLogin(std::string login, std::string password);
    void setUploadFolder(std::string folder);

    // Login
    bool onUserLogin(ClientContext&, const std::string& user, const std::string& password) override;
    void onAfterUserLogin(ClientContext& client) override;

    // Listing, size, download, facts, status
    void onListDirectory(ClientContext& client, const std::string& path, Listing& listing,
                         const std::string& command, const std::string& switches) override;
    std::optional<std::int64_t> onGetFileSize(ClientContext&, const std::string& name) override;
    std::unique_ptr<FileStream> onRetrieveFile(ClientContext&, const std::string& name) override;
    void onMLST(ClientContext& client, const std::string& path, Listing& listing) override;
    std::vector<std::string> onStat(ClientContext& client) override;

    // Times, checksums, attributes
    std::optional<DateTime> onGetFileDate(ClientContext&, const std::string& name) override;
    bool onFileExistCheck(ClientContext& client, const std::string& path) override;
    std::unique_ptr<FileStream> onCRCFile(ClientContext&, const std::string& name) override;
    DateTime onSetModifiedTime(ClientContext&, const std::string& name, DateTime time) override;
    DateTime onSetCreationTime(ClientContext&, const std::string& name, DateTime time) override;
    std::optional<ftpserver::FileTimes> onSiteUTIME(ClientContext&, const std::string& name,
                                                    ftpserver::FileTimes wanted) override;
    std::optional<std::uint32_t> onSetATTRIB(ClientContext&, const std::string& name,
                                             std::uint32_t attributes) override;

private:
    std::string uploadFolder() const;

    std::function<void(std::string)> logLine_;
    mutable std::mutex loginMutex_;
    std::string login_, password_;
    mutable std::mutex folderMutex_;
    std::string uploadFolder_;
};

// The file an FTP path names inside the upload folder: the upload folder and the path joined,
// then the real name with every symbolic link followed. Empty when the upload folder is not
// set, the name does not exist, holds a NUL byte, or lies outside the upload folder.
std::optional<std::string> ConfinedLocalName(const std::string& uploadFolder, const std::string& ftpPath);

// The creation time of an entry at `path`, with a birth time of exactly the Unix epoch taken
// as none reported.
FileTime CreationTimeOf(const DirEntry& entry, const std::string& path);

// The local name a handler forms, as shown in its error messages.
std::string LocalName(const std::string& uploadFolder, const std::string& ftpPath);

// A read stream over an existing regular file inside the upload folder; anything else throws
// the open error ("Cannot open file "%s". %s") for the local name. Readers never lock each
// other out: a file being downloaded can be downloaded again meanwhile.
std::unique_ptr<FileStream> OpenForReading(const std::string& uploadFolder, const std::string& ftpPath);

}  // namespace quorvel
