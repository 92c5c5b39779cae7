#include "ftp/FtpClient.h"

#include <algorithm>
#include <mutex>

#include "util/FileAccess.h"

namespace quorvel {

using namespace ftpclient;

namespace {

constexpr int kMaxRepliesAfterAbor = 8;
constexpr int kMaxPreliminaryReplies = 8;
// How often a wait for the host's data connection looks whether it was cancelled.
constexpr net::Milliseconds kCancelPoll{100};
const char* const kCancelledText = "The transfer was cancelled.";

FtpError Cancelled() { return FtpError(kCancelledText, FtpFailure::Cancelled); }

char TypeLetter(FtpTransferType type) { return type == FtpTransferType::Binary ? 'I' : 'A'; }

// PORT for an IPv4 listener, EPRT for an IPv6 one.
std::string ActiveCommand(const net::Tcp::endpoint& listening) {
    if (listening.address().is_v4())
        return "PORT " + PortArgument(*reinterpret_cast<const sockaddr_in*>(listening.data()));
    return "EPRT |2|" + listening.address().to_string() + "|" + std::to_string(listening.port()) + "|";
}

}  // namespace

class FtpClient::Sink {
public:
    virtual ~Sink() = default;
    virtual void write(const char* bytes, std::size_t size) = 0;
};

class FtpClient::FileSink final : public Sink {
public:
    // Keeps the first `keep` bytes of the file and appends after them; with 0 the file starts empty.
    FileSink(const std::string& path, std::int64_t keep) : path_(path) {
        OpenedFile opened = OpenForWriting(path, keep <= 0);
        if (!opened.fd)
            throw FtpError("Cannot create file \"" + path + "\". " + SystemErrorText(opened.error),
                           FtpFailure::Permanent);
        file_ = std::move(opened.fd);
        if (keep <= 0) return;
        int error = 0;
        const std::int64_t size = SizeOfOpenFile(file_.get(), error);
        if (size >= 0 && size < keep)
            throw FtpError("The partial file " + path_ + " holds fewer than " + std::to_string(keep) + " bytes.",
                           FtpFailure::Permanent);
        if (size < 0 || (error = ResizeOpenFile(file_.get(), keep)) != 0)
            throw FtpError("Unable to write to " + path_ + ". " + SystemErrorText(error), FtpFailure::Permanent);
    }
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    void write(const char* bytes, std::size_t size) override {
        if (const int error = WriteAll(file_.get(), bytes, size))
            throw FtpError("Unable to write to " + path_ + ". " + SystemErrorText(error), FtpFailure::Permanent);
    }

private:
    std::string path_;
    UniqueFd file_;
};

class FtpClient::TextSink final : public Sink {
public:
    explicit TextSink(std::size_t limit) : limit_(limit) {}
    void write(const char* bytes, std::size_t size) override {
        if (text.size() + size > limit_) throw FtpError("The directory listing is too long.", FtpFailure::Permanent);
        text.append(bytes, size);
    }
    std::string text;

private:
    std::size_t limit_;
};

class FtpClient::CallbackSink final : public Sink {
public:
    explicit CallbackSink(const FtpDataSink& target) : target_(target) {}
    void write(const char* bytes, std::size_t size) override { target_(bytes, size); }

private:
    const FtpDataSink& target_;
};

FtpClient::~FtpClient() { control_.close(); }

// Every public operation runs through here: a cancelled one ends with ABOR and QUIT, and a
// failure of the connection itself (reset, timeout, closed) is transient.
template <class Operation>
auto FtpClient::guarded(Operation&& operation) {
    try {
        if (cancelRequested_) throw Cancelled();
        return operation();
    } catch (const FtpError&) {
        if (cancelRequested_) finishCancelled();
        throw;
    } catch (const Error& e) {
        if (cancelRequested_) finishCancelled();
        throw FtpError(e.what(), FtpFailure::Transient);
    }
}

void FtpClient::finishCancelled() {
    context_.setInterrupt(nullptr);  // the goodbye itself must not be cut short
    try {
        if (control_.open()) {
            const auto until = Clock::now() + limits_.cancelReplyWait;
            control_.send("ABOR");
            for (int i = 0; i < kMaxRepliesAfterAbor && Clock::now() < until; ++i) {
                Reply answer = control_.read(std::chrono::duration_cast<Milliseconds>(until - Clock::now()));
                if (answer.is({225, 226}) || answer.code >= 500) break;
            }
            control_.send("QUIT");
            control_.read(limits_.quitReplyWait);
        }
    } catch (...) {  // a host that no longer answers is left as it is
    }
    context_.setInterrupt(&cancelRequested_);
    control_.close();
    throw Cancelled();
}

void FtpClient::cancel() {
    cancelRequested_ = true;
    std::lock_guard lock(dataMutex_);
    if (data_) data_->shutdown();
}

void FtpClient::requireConnected() const {
    if (!control_.open()) throw Error("Not connected.");
}

Reply FtpClient::command(const std::string& line) {
    control_.send(line);
    return reply(limits_.replyTimeout);
}

Reply FtpClient::reply(std::chrono::milliseconds timeout) { return control_.read(timeout, &cancelRequested_); }

// The reply that ends a transfer; a 1xx not read before the data is passed over.
Reply FtpClient::finalReply() {
    Reply done = reply(limits_.replyTimeout);
    for (int i = 0; i < kMaxPreliminaryReplies && done.preliminary(); ++i) done = reply(limits_.replyTimeout);
    return done;
}

void FtpClient::connect() {
    guarded([&] {
        if (control_.open()) {
            control_.close();  // the open connection goes, without QUIT
            throw FtpError("Already connected.", FtpFailure::Permanent);
        }
        if (endpoint_.host.empty()) throw FtpError("No host to connect to.", FtpFailure::Permanent);
        if (endpoint_.port < 1 || endpoint_.port > 65535)
            throw FtpError("Port " + std::to_string(endpoint_.port) + " is not a valid port.", FtpFailure::Permanent);
        passive_ = startPassive_;
        passiveNeeded_ = false;
        openControl();
    });
}

void FtpClient::openControl() {
    const auto until = Clock::now() + limits_.replyTimeout;
    control_ = ControlChannel(net::ConnectTcp(context_, endpoint_.host, endpoint_.port, until), limits_.replyTimeout);
    try {
        Reply greeting = reply(limits_.replyTimeout);
        while (greeting.preliminary()) greeting = reply(limits_.replyTimeout);
        if (greeting.code != 220) throw ReplyError(greeting);
    } catch (...) {
        control_.close();
        throw;
    }
    try {
        command("SYST");
        command("FEAT");
    } catch (...) {
        disconnect();
        throw;
    }
}

void FtpClient::login() {
    guarded([&] {
        requireConnected();
        Reply answer = command("USER " + endpoint_.username);
        if (answer.code == 331) {
            answer = command("PASS " + endpoint_.password);
            if (answer.code != 230) throw ReplyError(answer);
        } else if (!answer.is({230, 232})) {
            throw ReplyError(answer);  // 332 too: no account is configured
        }
        command("FEAT");
        Reply type = command(std::string("TYPE ") + TypeLetter(type_));
        if (!type.positive()) throw ReplyError(type);
    });
}

void FtpClient::setTransferType(FtpTransferType type) {
    guarded([&] {
        if (type != type_ && connected()) {
            Reply answer = command(std::string("TYPE ") + TypeLetter(type));
            if (!answer.positive()) throw ReplyError(answer);
        }
        type_ = type;
    });
}

std::vector<std::string> FtpClient::list() {
    return guarded([&] {
        requireConnected();
        const FtpTransferType previous = type_;
        setTransferType(FtpTransferType::Ascii);
        TextSink sink(limits_.maxListingBytes);
        try {
            transfer({"LIST"}, sink);
        } catch (...) {
            try {
                setTransferType(previous);
            } catch (...) {  // the transfer's failure is the one to report
            }
            throw;
        }
        setTransferType(previous);

        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < sink.text.size()) {
            auto end = sink.text.find('\n', start);
            if (end == std::string::npos) end = sink.text.size();
            std::string line = sink.text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(std::move(line));
            start = end + 1;
        }
        return lines;
    });
}

std::optional<std::int64_t> FtpClient::size(const std::string& name) {
    return guarded([&]() -> std::optional<std::int64_t> {
        requireConnected();
        Reply answer = command("SIZE " + name);
        if (answer.code != 213) return std::nullopt;
        return ParseSizeText(answer.text());
    });
}

void FtpClient::get(const std::string& name, const std::string& localPath, std::int64_t restartAt) {
    guarded([&] {
        requireConnected();
        FileSink sink(localPath, restartAt);
        transfer({"RETR " + name, restartAt}, sink);
    });
}

void FtpClient::get(const std::string& name, const FtpDataSink& target, std::int64_t restartAt) {
    guarded([&] {
        requireConnected();
        CallbackSink sink(target);
        transfer({"RETR " + name, restartAt}, sink);
    });
}

void FtpClient::transfer(const Request& request, Sink& sink) {
    abortRequested_ = false;
    transferring_ = true;
    struct Done {
        std::atomic<bool>& flag;
        ~Done() { flag = false; }
    } done{transferring_};
    if (!passive_) {
        const ActiveOutcome outcome = tryActive(request, sink);
        if (outcome == ActiveOutcome::Done) return;
        passiveNeeded_ = true;
        if (outcome == ActiveOutcome::PassiveReconnected) reconnectPassive();
        passive_ = true;
    }
    runPassive(request, sink);
}

// The host neither connected nor answered: it is still trying to reach us and will not listen
// to ABOR before it gives up. A fresh connection, logged in again, runs passive from here on.
void FtpClient::reconnectPassive() {
    control_.close();
    openControl();
    login();
    passive_ = true;
}

void FtpClient::sendRestart(const Request& request) {
    if (request.restartAt <= 0) return;
    Reply answer = command("REST " + std::to_string(request.restartAt));
    if (answer.code != 350) throw FtpError(answer.message(), FtpFailure::ResumeRefused);
}

// Active mode: the host connects to us. Passive mode takes over on the same connection when
// the host refuses PORT or says it cannot connect, and on a new one when within the
// data-connection limit neither its data connection nor any reply arrives.
FtpClient::ActiveOutcome FtpClient::tryActive(const Request& request, Sink& sink) {
    net::SyncListener listener(context_, control_.socket().local());
    Reply port = command(ActiveCommand(listener.local()));
    if (!port.positive()) return ActiveOutcome::PassiveHere;
    sendRestart(request);
    control_.send(request.line);

    bool started = false;  // the host's 1xx reply came: it is on its way
    auto deadline = Clock::now() + limits_.dataConnectTimeout;
    // The host's first reply decides, and some hosts connect before they send it.
    const auto startReply = [&](const Reply& start) {
        if (start.is({425, 426})) return false;  // the host could not connect
        if (!start.is({125, 150, 154})) throw ReplyError(start);
        return true;
    };
    for (;;) {
        // The listener comes first: a fast host may have connected and already replied.
        using net::Ready;
        Ready ready = Ready::Second;
        if (!control_.buffered()) {
            ready = net::WaitReadable(listener, &control_.socket(), std::min(deadline, Clock::now() + kCancelPoll));
            if (ready == Ready::Timeout && cancelRequested_) throw Cancelled();
            if (ready == Ready::Timeout && Clock::now() < deadline) continue;
        } else if (net::WaitReadable(listener, nullptr, Clock::now()) == Ready::First) {
            ready = Ready::First;
        }
        if (ready == Ready::First) {
            auto data = listener.accept(Clock::now() + limits_.dataConnectTimeout);
            if (!data) throw Error("Cannot accept the data connection: Accept timed out.");
            if (!started && !startReply(reply(limits_.replyTimeout))) return ActiveOutcome::PassiveHere;
            receive(std::move(*data), sink);
            return ActiveOutcome::Done;
        }
        if (ready == Ready::Timeout) {
            if (!started) return ActiveOutcome::PassiveReconnected;
            // Take the host's transfer back before trying again the other way.
            drainAfterAbor();
            return ActiveOutcome::PassiveHere;
        }
        Reply late = reply(limits_.replyTimeout);
        if (!started) {
            if (!startReply(late)) return ActiveOutcome::PassiveHere;
            started = true;
            deadline = Clock::now() + limits_.dataConnectTimeout;
            continue;
        }
        if (late.is({425, 426})) return ActiveOutcome::PassiveHere;
        if (late.is({226, 250})) {
            // The host has sent everything and said so before its connection was noticed here:
            // the connection waits in the listener's queue.
            auto data = listener.accept(Clock::now() + limits_.dataConnectTimeout);
            if (!data) throw Error("Cannot accept the data connection: Accept timed out.");
            receive(std::move(*data), sink, std::move(late));
            return ActiveOutcome::Done;
        }
        if (!late.preliminary()) throw ReplyError(late);
    }
}

void FtpClient::runPassive(const Request& request, Sink& sink) {
    net::SyncSocket data = openPassive();
    sendRestart(request);
    Reply start = command(request.line);
    if (!start.is({125, 150, 154})) throw ReplyError(start);
    receive(std::move(data), sink);
}

net::SyncSocket FtpClient::openPassive() {
    // The data connection goes to the host we are talking to, whatever address PASV names:
    // a host behind NAT often names its private one, and no other machine should be reached.
    net::Tcp::endpoint host = control_.socket().peer();
    std::optional<std::uint16_t> port;
    Reply answer = command("EPSV");
    if (answer.code == 229) port = ParseEpsvPort(answer.text());
    if (!port) {
        answer = command("PASV");
        if (answer.code != 227) throw ReplyError(answer);
        port = ParsePasvPort(answer.text());
        if (!port) throw FtpError("Invalid passive reply: " + answer.text(), FtpFailure::Permanent);
    }
    host.port(*port);
    net::SyncSocket data(context_);
    data.connect(host, Clock::now() + limits_.dataConnectTimeout);
    return data;
}

void FtpClient::receive(net::SyncSocket data, Sink& sink, std::optional<Reply> finished) {
    {
        std::lock_guard lock(dataMutex_);
        data_ = &data;
    }
    auto closeData = [&] {
        std::lock_guard lock(dataMutex_);
        data_ = nullptr;
        data.close();
    };
    if (cancelRequested_) {
        closeData();
        throw Cancelled();
    }
    if (abortRequested_) {
        closeData();
        finishAborted();
    }
    std::vector<char> buffer(limits_.blockBytes > 0 ? limits_.blockBytes : 1);
    std::int64_t count = 0;
    if (events_.begin) events_.begin(0);
    try {
        for (bool more = true; more;) {
            std::size_t filled = 0;
            try {
                while (filled < buffer.size()) {
                    const auto got = data.readSome(buffer.data() + filled, buffer.size() - filled,
                                                   Clock::now() + limits_.transferStallTimeout);
                    if (!got) throw Error("The data connection stalled.");
                    const std::size_t n = *got;
                    if (n == 0) {
                        more = false;
                        break;
                    }
                    filled += n;
                }
            } catch (...) {
                // What arrived before the connection failed or was cancelled is kept: a resumed
                // download goes on after it.
                if (filled > 0) sink.write(buffer.data(), filled);
                throw;
            }
            if (filled == 0) break;
            sink.write(buffer.data(), filled);
            count += static_cast<std::int64_t>(filled);
            if (events_.work) events_.work(count);
        }
    } catch (...) {
        closeData();
        if (events_.end) events_.end();
        // The host still answers the transfer; read that answer so the next command is in step.
        try {
            if (!abortRequested_ && !cancelRequested_ && !finished) finalReply();
        } catch (...) {
        }
        if (abortRequested_) finishAborted();
        throw;
    }
    closeData();
    if (events_.end) events_.end();
    if (cancelRequested_) throw Cancelled();
    if (abortRequested_) finishAborted();
    Reply done = finished ? std::move(*finished) : finalReply();
    if (!done.is({226, 225, 250})) throw ReplyError(done);
}

void FtpClient::drainAfterAbor() {
    control_.send("ABOR");
    // A host may first answer the transfer (425, 426) and then the ABOR itself (225, 226).
    for (int i = 0; i < kMaxRepliesAfterAbor; ++i) {
        Reply answer = reply(limits_.replyTimeout);
        if (answer.is({225, 226}) || answer.code >= 500) return;
    }
}

void FtpClient::finishAborted() {
    abortRequested_ = false;
    try {
        drainAfterAbor();
        // A host that had already finished answers the transfer (226) and the ABOR (225) apart.
        control_.read(limits_.abortSettleWait);
    } catch (...) {
    }
    throw Error("Transfer aborted.");
}

void FtpClient::abort() {
    if (transferring_) {
        // Another thread is inside a transfer: break its data connection off; it sends ABOR.
        abortRequested_ = true;
        std::lock_guard lock(dataMutex_);
        if (data_) data_->shutdown();
        return;
    }
    if (cancelRequested_) throw Cancelled();
    requireConnected();
    control_.send("ABOR");
    control_.read(limits_.replyTimeout);
}

void FtpClient::disconnect() {
    if (!control_.open()) return;
    context_.setInterrupt(nullptr);  // QUIT goes out even after cancel()
    try {
        control_.send("QUIT");
        control_.read(limits_.quitReplyWait);
    } catch (...) {  // leaving anyway
    }
    context_.setInterrupt(&cancelRequested_);
    control_.close();
}

}  // namespace quorvel
