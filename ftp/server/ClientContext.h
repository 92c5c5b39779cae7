#pragma once
// What the server keeps for one client connection, handed to every handler.
#include <cstdint>
#include <string>

#include "ftp/server/Listing.h"
#include "ftp/net/SocketAddress.h"

namespace quorvel::ftpserver {

using net::SocketAddress;
#ifndef _WIN32
using net::OpenListener;
#endif

enum class UserKind { None, Anonymous, Normal };
enum class TransferType { Ascii, Image };
enum class FileStructure { File, Record, Page };
enum class TransferMode { Stream, Deflate };

struct ClientContext {
    UserKind userKind = UserKind::None;
    bool loggedIn = false;
    bool userGiven = false;  // a USER with a name has been received
    std::string userName;
    std::string password;
    int failedLogins = 0;
    std::string currentFolder = "/";
    std::string homeFolder = "/";
    TransferType transferType = TransferType::Ascii;
    FileStructure fileStructure = FileStructure::File;
    TransferMode transferMode = TransferMode::Stream;
    bool dataConnection = false;  // a PASV, EPSV, PORT or EPRT awaits its transfer
    SocketAddress clientAddress;  // the client's end of the control connection
    MlstFacts mlstFacts;
    std::uint64_t restartOffset = 0;
};

}  // namespace quorvel::ftpserver
