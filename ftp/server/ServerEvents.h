#pragma once
// The handlers the server calls for login and for everything that touches files. The server
// parses, resolves paths and replies; the handlers decide what exists. A handler reports a
// failure by throwing; the message becomes the command's failure reply. Every handler runs on
// the connection's own thread, several connections at once.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ftp/server/ClientContext.h"
#include "ftp/server/FileStream.h"
#include "ftp/server/Listing.h"
#include "util/DateTime.h"

namespace quorvel::ftpserver {

class ServerEvents {
public:
    virtual ~ServerEvents() = default;

    // PASS after USER: true admits the user.
    virtual bool onUserLogin(ClientContext&, const std::string& user, const std::string& password) = 0;
    // After an admitted login, before the success reply.
    virtual void onAfterUserLogin(ClientContext&) {}

    // `path` names a folder and ends with "/"; `command` is LIST, NLST, MLSD or STAT.
    virtual void onListDirectory(ClientContext&, const std::string& path, Listing&, const std::string& command,
                                 const std::string& switches) = 0;
    // `size` is -1 on entry; left below 0 for "no such file".
    virtual void onGetFileSize(ClientContext&, const std::string& name, std::int64_t& size) = 0;
    virtual void onRetrieveFile(ClientContext&, const std::string& name, std::unique_ptr<FileStream>& stream) = 0;
    virtual void onMLST(ClientContext&, const std::string& path, Listing&) = 0;
    virtual void onStat(ClientContext&, std::vector<std::string>& statusInfo) = 0;

    // File times, checksums and attributes. The defaults behave as for a name that does not exist.
    virtual void onGetFileDate(ClientContext&, const std::string&, DateTime&) {}
    virtual void onFileExistCheck(ClientContext&, const std::string&, bool& exists) { exists = false; }
    virtual void onCRCFile(ClientContext&, const std::string&, std::unique_ptr<FileStream>&) {}
    virtual void onSetModifiedTime(ClientContext&, const std::string&, DateTime&) {}
    virtual void onSetCreationTime(ClientContext&, const std::string&, DateTime&) {}
    // A time of 0 is left unchanged.
    virtual void onSiteUTIME(ClientContext&, const std::string&, DateTime& /*lastAccess*/, DateTime& /*lastModified*/,
                             DateTime& /*created*/, bool& /*authorised*/) {}
    virtual void onSetATTRIB(ClientContext&, std::uint32_t& attributes, const std::string&, bool& /*authorised*/) {
        attributes = 0xFFFFFFFFu;
    }
};

}  // namespace quorvel::ftpserver
