#pragma once
// One client's control connection: reads commands, looks each up in the command table, calls
// the handlers and replies. Runs on the connection's own thread until QUIT, until the client
// goes away, or until the server stops.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ftp/server/ClientContext.h"
#include "ftp/server/CommandLine.h"
#include "ftp/server/DataChannel.h"
#include "ftp/server/Replies.h"
#include "ftp/server/ServerEvents.h"
#include "ftp/server/ServerOptions.h"
#include "ftp/server/Socket.h"

namespace quorvel::ftpserver {

// What every session of one server shares.
struct SessionShared {
    ServerEvents& events;
    const StopSignal& stop;
    const std::atomic<std::uint16_t>& dataPort;
    ServerOptions options;
};

class Session {
public:
    Session(UniqueFd control, const SessionShared& shared);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void run();

private:
    enum class Access { Anyone, LoggedIn };
    struct CommandSpec {
        std::string_view verb;
        void (Session::*run)(const Command&);
        Access access;
        ReplyCode failureCode;  // reply code when a handler throws; the text is its message
    };
    static const std::vector<CommandSpec>& Table();

    bool readLine(LineReader::Line& line);
    void dispatch(const Command& command);
    void reply(ReplyCode code, std::string_view text);
    void sendRaw(const std::string& text);
    std::string resolve(std::string_view path) const;

    // A transfer over the prepared data connection: the preliminary reply, the connection,
    // `send` (false when the transfer broke off), then 226 or 426.
    template <typename Send>
    void transfer(ReplyCode preliminary, std::string_view text, Send send);
    bool requireDataConnection();
    void dropDataConnection();

    // Login and session
    void user(const Command&);
    void pass(const Command&);
    void quit(const Command&);
    void noop(const Command&);
    void syst(const Command&);
    void feat(const Command&);
    void help(const Command&);
    void opts(const Command&);
    void pwd(const Command&);
    void notImplemented(const Command&);
    void storeRefused(const Command&);
    void mkd(const Command&);
    void type(const Command&);
    void stru(const Command&);
    void mode(const Command&);
    void rest(const Command&);
    void abor(const Command&);
    void allo(const Command&);
    // Data connections
    void port(const Command&);
    void eprt(const Command&);
    void pasv(const Command&);
    void epsv(const Command&);
    void spsv(const Command&);
    void activeTarget(const SocketAddress& target, std::string_view okay);
    bool openPassive(SocketAddress& listening);
    // Listing, size, download
    void list(const Command&);
    void mlsd(const Command&);
    void stat(const Command&);
    void mlst(const Command&);
    void size(const Command&);
    void retr(const Command&);
    // Times, checksums, attributes
    void mdtm(const Command&);
    void mfmt(const Command&);
    void mfct(const Command&);
    using TimeSetter = void (ServerEvents::*)(ClientContext&, const std::string&, DateTime&);
    void setOneTime(const Command&, TimeSetter, std::string_view fact);
    void mff(const Command&);
    void site(const Command&);
    void siteUtime(std::string_view argument);
    void siteAttrib(std::string_view argument);
    void checksum(const Command&);
    void md5(const Command&);
    void mmd5(const Command&);

    UniqueFd control_;
    const SessionShared& shared_;
    ClientContext context_;
    SocketAddress local_;
    LineReader reader_;
    DataChannel data_;
    bool epsvAll_ = false;
    bool closing_ = false;
};

}  // namespace quorvel::ftpserver
