#pragma once
// The hosting service's handlers: the login check against the login copy, and everything a
// logged-in client can do with the upload folder (list, size, download, facts, status, file
// times, checksums and attributes). Every handler runs on a connection thread; the login copy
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

    // Login (the service's own handlers)
    void IdFTPServer1UserLogin(ClientContext& ASender, const std::string& AUsername, const std::string& APassword,
                               bool& AAuthenticated);
    void IdFTPServer1AfterUserLogin(ClientContext& ASender);

    // Listing, size, download, facts, status
    void IdFTPServer1ListDirectory(ClientContext& ASender, const std::string& APath, Listing& ADirectoryListing,
                                   const std::string& ACmd, const std::string& ASwitches);
    void IdFTPServer1GetFileSize(ClientContext& ASender, const std::string& AFilename, std::int64_t& VFileSize);
    void IdFTPServer1RetrieveFile(ClientContext& ASender, const std::string& AFileName,
                                  std::unique_ptr<FileStream>& VStream);
    void IdFTPServer1MLST(ClientContext& ASender, const std::string& APath, Listing& ADirectoryListing);
    void IdFTPServer1Stat(ClientContext& ASender, std::vector<std::string>& AStatusInfo);

    // Times, checksums, attributes
    void IdFTPServer1GetFileDate(ClientContext& ASender, const std::string& AFilename, DateTime& VFileDate);
    void IdFTPServer1FileExistCheck(ClientContext& ASender, const std::string& APathName, bool& VExist);
    void IdFTPServer1CRCFile(ClientContext& ASender, const std::string& AFileName,
                             std::unique_ptr<FileStream>& VStream);
    void IdFTPServer1SetModifiedTime(ClientContext& ASender, const std::string& AFileName, DateTime& AFileTime);
    void IdFTPServer1SetCreationTime(ClientContext& ASender, const std::string& AFileName, DateTime& AFileTime);
    void IdFTPServer1SiteUTIME(ClientContext& ASender, const std::string& AFileName, DateTime& VLastAccessTime,
                               DateTime& VLastModTime, DateTime& VCreateDate, bool& VAUth);
    void IdFTPServer1SetATTRIB(ClientContext& ASender, std::uint32_t& VAttr, const std::string& AFileName,
                               bool& VAUth);

private:
    // The server's events, each handed to its handler above.
    bool onUserLogin(ClientContext& c, const std::string& user, const std::string& password) override;
    void onAfterUserLogin(ClientContext& c) override { IdFTPServer1AfterUserLogin(c); }
    void onListDirectory(ClientContext& c, const std::string& path, Listing& listing, const std::string& command,
                         const std::string& switches) override {
        IdFTPServer1ListDirectory(c, path, listing, command, switches);
    }
    void onGetFileSize(ClientContext& c, const std::string& name, std::int64_t& size) override {
        IdFTPServer1GetFileSize(c, name, size);
    }
    void onRetrieveFile(ClientContext& c, const std::string& name, std::unique_ptr<FileStream>& stream) override {
        IdFTPServer1RetrieveFile(c, name, stream);
    }
    void onMLST(ClientContext& c, const std::string& path, Listing& listing) override {
        IdFTPServer1MLST(c, path, listing);
    }
    void onStat(ClientContext& c, std::vector<std::string>& info) override { IdFTPServer1Stat(c, info); }
    void onGetFileDate(ClientContext& c, const std::string& name, DateTime& date) override {
        IdFTPServer1GetFileDate(c, name, date);
    }
    void onFileExistCheck(ClientContext& c, const std::string& path, bool& exists) override {
        IdFTPServer1FileExistCheck(c, path, exists);
    }
    void onCRCFile(ClientContext& c, const std::string& name, std::unique_ptr<FileStream>& stream) override {
        IdFTPServer1CRCFile(c, name, stream);
    }
    void onSetModifiedTime(ClientContext& c, const std::string& name, DateTime& time) override {
        IdFTPServer1SetModifiedTime(c, name, time);
    }
    void onSetCreationTime(ClientContext& c, const std::string& name, DateTime& time) override {
        IdFTPServer1SetCreationTime(c, name, time);
    }
    void onSiteUTIME(ClientContext& c, const std::string& name, DateTime& access, DateTime& modified,
                     DateTime& created, bool& authorised) override {
        IdFTPServer1SiteUTIME(c, name, access, modified, created, authorised);
    }
    void onSetATTRIB(ClientContext& c, std::uint32_t& attributes, const std::string& name,
                     bool& authorised) override {
        IdFTPServer1SetATTRIB(c, attributes, name, authorised);
    }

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
