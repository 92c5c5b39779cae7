#pragma once
// The handlers the server calls for login and for everything that touches files. The server
// parses, resolves paths and replies; the handlers decide what exists. A handler reports a
// failure by throwing; the message becomes the command's failure reply. Handlers run on the
// server's worker threads, for several connections at once.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ftp/server/ClientContext.h"
#include "ftp/server/FileStream.h"
#include "ftp/server/Listing.h"
#include "util/DateTime.h"

namespace quorvel::ftpserver {

// The three times of SITE UTIME; a time of 0 is left unchanged.
struct FileTimes {
    DateTime lastAccess = 0;
    DateTime lastModified = 0;
    DateTime created = 0;
};

class ServerEvents {
public:
    virtual ~ServerEvents() = default;

    // PASS after USER: true admits the user.
    virtual bool onUserLogin(ClientContext&, const std::string& user, const std::string& password) = 0;
    // After an admitted login, before the success reply.
    virtual void onAfterUserLogin(ClientContext&) {}

    // Adds the entries of a folder to `listing`. `path` names the folder and ends with "/";
    // `command` is LIST, NLST, MLSD or STAT.
    virtual void onListDirectory(ClientContext&, const std::string& path, Listing& listing,
                                 const std::string& command, const std::string& switches) = 0;
    // Nothing for "no such file".
    virtual std::optional<std::int64_t> onGetFileSize(ClientContext&, const std::string& name) = 0;
    // Nothing for "no such file".
    virtual std::unique_ptr<FileStream> onRetrieveFile(ClientContext&, const std::string& name) = 0;
    virtual void onMLST(ClientContext&, const std::string& path, Listing& listing) = 0;
    // The lines of STAT without argument.
    virtual std::vector<std::string> onStat(ClientContext&) = 0;

    // File times, checksums and attributes. The defaults behave as for a name that does not exist.
    virtual std::optional<DateTime> onGetFileDate(ClientContext&, const std::string&) { return std::nullopt; }
    virtual bool onFileExistCheck(ClientContext&, const std::string&) { return false; }
    virtual std::unique_ptr<FileStream> onCRCFile(ClientContext&, const std::string&) { return nullptr; }
    // The time as the file holds it afterwards.
    virtual DateTime onSetModifiedTime(ClientContext&, const std::string&, DateTime time) { return time; }
    virtual DateTime onSetCreationTime(ClientContext&, const std::string&, DateTime time) { return time; }
    // The times as the file holds them afterwards; nothing when the user may not change them.
    virtual std::optional<FileTimes> onSiteUTIME(ClientContext&, const std::string&, FileTimes wanted) {
        return wanted;
    }
    // The attributes as the file holds them afterwards; nothing when the user may not change them.
    virtual std::optional<std::uint32_t> onSetATTRIB(ClientContext&, const std::string&, std::uint32_t) {
        return 0xFFFFFFFFu;
    }
};

}  // namespace quorvel::ftpserver
