#pragma once
// One client's control connection: reads commands, looks each up in the command table, calls
// the handlers and replies. A coroutine on the server's event loop that runs until QUIT, until
// the client goes away, or until the server stops; the handlers run on the loop's workers.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ftp/net/AsyncOps.h"
#include "ftp/server/AddressBook.h"
#include "ftp/server/ClientContext.h"
#include "ftp/server/CommandLine.h"
#include "ftp/server/DataChannel.h"
#include "ftp/server/Replies.h"
#include "ftp/server/ServerEvents.h"
#include "ftp/server/ServerOptions.h"

namespace quorvel::ftpserver {

// What every session of one server shares.
struct SessionShared {
    ServerEvents& events;
    const std::atomic<std::uint16_t>& dataPort;
    ServerOptions options;
    asio::thread_pool& workers;  // blocking work: the handlers, checksums
    AddressBook& addresses;
};

class Session {
public:
    Session(net::Tcp::socket control, const SessionShared& shared);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    net::Task<void> run();

private:
    enum class Access { Anyone, LoggedIn };
    struct CommandSpec {
        std::string_view verb;
        net::Task<void> (Session::*run)(const Command&);
        Access access;
        ReplyCode failureCode;  // reply code when a handler throws; the text is its message
    };
    static const std::vector<CommandSpec>& Table();

    net::Task<bool> readLine(LineReader::Line& line);
    net::Task<void> dispatch(Command command);
    // Coroutines take their texts by value: a temporary would not outlive the first wait.
    net::Task<void> reply(ReplyCode code, std::string_view text);
    net::Task<void> sendRaw(std::string text);
    // A handler's work, run on a worker so that the loop's threads stay free.
    template <typename Work>
    net::Task<std::invoke_result_t<Work&>> offload(Work work) {
        return net::OnWorker(shared_.workers, std::move(work));
    }
    std::string resolve(std::string_view path) const;

    // What a transfer sends: text, or a file from an offset.
    struct Payload {
        std::string_view text;
        const FileStream* file = nullptr;
        std::uint64_t offset = 0;
    };
    // A transfer over the prepared data connection: the preliminary reply, the connection,
    // the payload, then 226 (or 426 when the transfer broke off).
    net::Task<void> transfer(ReplyCode preliminary, std::string_view text, Payload payload);
    net::Task<bool> requireDataConnection();
    void dropDataConnection();

    // Login and session
    net::Task<void> user(const Command&);
    net::Task<void> pass(const Command&);
    net::Task<void> quit(const Command&);
    net::Task<void> noop(const Command&);
    net::Task<void> syst(const Command&);
    net::Task<void> feat(const Command&);
    net::Task<void> help(const Command&);
    net::Task<void> opts(const Command&);
    net::Task<void> pwd(const Command&);
    net::Task<void> notImplemented(const Command&);
    net::Task<void> storeRefused(const Command&);
    net::Task<void> mkd(const Command&);
    net::Task<void> type(const Command&);
    net::Task<void> stru(const Command&);
    net::Task<void> mode(const Command&);
    net::Task<void> rest(const Command&);
    net::Task<void> abor(const Command&);
    net::Task<void> allo(const Command&);
    // Data connections
    net::Task<void> port(const Command&);
    net::Task<void> eprt(const Command&);
    net::Task<void> pasv(const Command&);
    net::Task<void> epsv(const Command&);
    net::Task<void> spsv(const Command&);
    net::Task<void> activeTarget(const SocketAddress& target, std::string_view okay);
    net::Task<bool> openPassive(SocketAddress& listening);
    // Listing, size, download
    net::Task<void> list(const Command&);
    net::Task<void> mlsd(const Command&);
    net::Task<void> stat(const Command&);
    net::Task<void> mlst(const Command&);
    net::Task<void> size(const Command&);
    net::Task<void> retr(const Command&);
    // Times, checksums, attributes
    net::Task<void> mdtm(const Command&);
    net::Task<void> mfmt(const Command&);
    net::Task<void> mfct(const Command&);
    using TimeSetter = DateTime (ServerEvents::*)(ClientContext&, const std::string&, DateTime);
    net::Task<void> setOneTime(const Command&, TimeSetter, std::string_view fact);
    net::Task<void> mff(const Command&);
    net::Task<void> site(const Command&);
    net::Task<void> siteUtime(std::string_view argument);
    net::Task<void> siteAttrib(std::string_view argument);
    net::Task<void> checksum(const Command&);
    net::Task<void> md5(const Command&);
    // The MD5 of a file the handler opens (on a worker); nothing when it opens none.
    std::optional<std::string> Md5Of(const std::string& path);
    net::Task<void> mmd5(const Command&);

    net::Tcp::socket control_;
    const SessionShared& shared_;
    ClientContext context_;
    SocketAddress local_;
    LineReader reader_;
    DataChannel data_;
    bool epsvAll_ = false;
    bool closing_ = false;
};

}  // namespace quorvel::ftpserver
