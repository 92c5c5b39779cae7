#pragma once
// The FTP client engine: blocking calls over one control connection, IPv4 or IPv6, active
// data connections first; every wait has a deadline. It knows nothing of addons; the client page drives it.
// Every failure is an FtpError whose kind tells whether trying again may help.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ftp/client/ControlChannel.h"
#include "ftp/client/FtpError.h"

namespace quorvel {

enum class FtpTransferType { Ascii, Binary };

struct FtpClientLimits {
    std::chrono::milliseconds replyTimeout{60'000};        // every reply on the control connection
    // The host's active data connection, or its reply to the request, whichever comes first;
    // when neither comes the host cannot reach us and the transfer goes passive.
    std::chrono::milliseconds dataConnectTimeout{10'000};
    std::chrono::milliseconds quitReplyWait{10};           // the reply to QUIT, if any
    std::chrono::milliseconds abortSettleWait{200};        // a late second reply after an abort
    std::chrono::milliseconds cancelReplyWait{1'000};      // the replies to ABOR after cancel()
    std::chrono::milliseconds transferStallTimeout{60'000};  // a data connection on which nothing arrives
    std::size_t blockBytes = 256 * 1024;                   // bytes between two work events
    std::size_t maxListingBytes = 16 * 1024 * 1024;        // a directory listing kept in memory
};

// Progress of a data transfer. begin(maximum) once the data connection is open (the maximum
// is 0: the data layer does not know the size), work(count so far) after each block, end()
// once the host has closed the data connection, before the final reply. begin and end also
// fire when reading fails part-way.
struct FtpWorkEvents {
    std::function<void(std::int64_t maximum)> begin;
    std::function<void(std::int64_t count)> work;
    std::function<void()> end;
};

// Where the next connect() goes and whom login() presents.
struct FtpEndpoint {
    std::string host;
    int port = 21;
    std::string username;
    std::string password;
};

// Receives a download's bytes in order.
using FtpDataSink = std::function<void(const char* bytes, std::size_t size)>;

class FtpClient {
public:
    explicit FtpClient(FtpClientLimits limits = {}) : limits_(limits) { context_.setInterrupt(&cancelRequested_); }
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Used by the next connect() and login().
    void setEndpoint(FtpEndpoint endpoint) { endpoint_ = std::move(endpoint); }
    const FtpEndpoint& endpoint() const { return endpoint_; }
    // Set between operations, not while one runs.
    void setLimits(const FtpClientLimits& limits) { limits_ = limits; }
    const FtpClientLimits& limits() const { return limits_; }
    // The next connect() runs every transfer passive from the start (the host is known to need it).
    void setStartPassive(bool startPassive) { startPassive_ = startPassive; }
    void setWorkEvents(FtpWorkEvents events) { events_ = std::move(events); }

    // Opens the control connection, accepts the greeting only as 220 (after any 1xx), then
    // sends SYST and FEAT. Fails on an open connection (closing it without QUIT), an empty
    // host, a port outside 1..65535, an unreachable host or another greeting. Every failure
    // closes the connection; QUIT goes first only once the greeting was accepted.
    void connect();
    bool connected() const { return control_.open(); }
    // USER, and PASS after 331; success is 230 or 232 to USER, or 230 to PASS. Then FEAT and
    // the current transfer type. Fails with the host's text.
    void login();
    // LIST without argument in ASCII type; the listing's lines.
    std::vector<std::string> list();
    // The size the host announces for `name`; none when it gives none.
    std::optional<std::int64_t> size(const std::string& name);
    // Fetches `name` whole into `localPath`, created anew (an existing file is truncated).
    // With `restartAt` > 0 the file's first `restartAt` bytes are kept (anything past them is
    // cut off), REST asks the host to start there and the rest is appended; a host that refuses
    // REST fails with FtpFailure::ResumeRefused, and the caller starts over.
    void get(const std::string& name, const std::string& localPath, std::int64_t restartAt = 0);
    // The same into the caller's sink, which receives the bytes from `restartAt` on.
    void get(const std::string& name, const FtpDataSink& sink, std::int64_t restartAt = 0);
    // Sends TYPE when the type changes while connected.
    void setTransferType(FtpTransferType type);
    FtpTransferType transferType() const { return type_; }
    // ABOR. Without a transfer running, waits for one reply of any code. Called from another
    // thread while a transfer runs, it breaks that transfer off, which then fails.
    void abort();
    // QUIT when connected, a reply read within a moment, then the connection is closed.
    void disconnect();
    // From any thread: ends the running transfer or wait within about 2 s. The engine sends
    // ABOR and QUIT where the host still answers, closes the connection and throws FtpError
    // (FtpFailure::Cancelled); every later call throws the same until clearCancel().
    void cancel();
    bool cancelled() const { return cancelRequested_; }
    void clearCancel() { cancelRequested_ = false; }

    // True while the connection runs its transfers passive: since setStartPassive(true), or since active
    // mode failed on this connection.
    bool passive() const { return passive_; }
    // True once active mode failed with this host since connect() (refused, or the data connection
    // never came): the caller remembers it and starts passive next time.
    bool passiveNeeded() const { return passiveNeeded_; }

private:
    class Sink;
    class FileSink;
    class TextSink;
    class CallbackSink;
    struct Request {
        std::string line;            // "RETR name", "LIST"
        std::int64_t restartAt = 0;  // REST before the request when > 0
    };
    enum class ActiveOutcome { Done, PassiveHere, PassiveReconnected };

    template <class Operation>
    auto guarded(Operation&& operation);
    [[noreturn]] void finishCancelled();
    ftpclient::Reply command(const std::string& line);
    ftpclient::Reply reply(std::chrono::milliseconds timeout);
    ftpclient::Reply finalReply();
    void requireConnected() const;
    void openControl();
    void reconnectPassive();
    void getInto(const std::string& name, Sink& sink, std::int64_t restartAt);
    void transfer(const Request& request, Sink& sink);
    void sendRestart(const Request& request);
    ActiveOutcome tryActive(const Request& request, Sink& sink);
    void runPassive(const Request& request, Sink& sink);
    net::SyncSocket openPassive();
    // Reads the data connection to its end into `sink`, then the transfer's final reply unless
    // it has come already (`finished`).
    void receive(net::SyncSocket data, Sink& sink, std::optional<ftpclient::Reply> finished = std::nullopt);
    void finishAborted();
    void drainAfterAbor();

    FtpEndpoint endpoint_;
    FtpClientLimits limits_;
    bool startPassive_ = false;
    net::SyncContext context_;  // runs the waits of every socket below, on the calling thread
    ftpclient::ControlChannel control_;
    FtpWorkEvents events_;
    FtpTransferType type_ = FtpTransferType::Ascii;
    bool passive_ = false;
    bool passiveNeeded_ = false;
    std::atomic<bool> cancelRequested_{false};
    std::atomic<bool> transferring_{false};
    std::atomic<bool> abortRequested_{false};
    std::mutex dataMutex_;  // guards data_, which abort() may reach from another thread
    net::SyncSocket* data_ = nullptr;
};

}  // namespace quorvel
