#include "ftp/FtpClient.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace quorvel {

using namespace ftpclient;

namespace {

constexpr int kMaxRepliesAfterAbor = 8;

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
    explicit FileSink(const std::string& path) : path_(path) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0) throw Error("Cannot create file \"" + path + "\". " + SystemErrorText(errno));
    }
    ~FileSink() override { ::close(fd_); }
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    void write(const char* bytes, std::size_t size) override {
        while (size > 0) {
            ssize_t n = ::write(fd_, bytes, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw Error("Unable to write to " + path_ + ". " + SystemErrorText(n < 0 ? errno : ENOSPC));
            bytes += n;
            size -= static_cast<std::size_t>(n);
        }
    }

private:
    std::string path_;
    int fd_ = -1;
};

class FtpClient::TextSink final : public Sink {
public:
    explicit TextSink(std::size_t limit) : limit_(limit) {}
    void write(const char* bytes, std::size_t size) override {
        if (text.size() + size > limit_) throw Error("The directory listing is too long.");
        text.append(bytes, size);
    }
    std::string text;

private:
    std::size_t limit_;
};

FtpClient::~FtpClient() { control_.close(); }

void FtpClient::requireConnected() const {
    if (!control_.open()) throw Error("Not connected.");
}

Reply FtpClient::command(const std::string& line) {
    control_.send(line);
    return control_.read(limits.replyTimeout);
}

void FtpClient::Connect() {
    if (control_.open()) {
        control_.close();  // the open connection goes, without QUIT
        throw Error("Already connected.");
    }
    if (Host.empty()) throw Error("No host to connect to.");
    if (Port < 1 || Port > 65535) throw Error("Port " + std::to_string(Port) + " is not a valid port.");
    control_ = ControlChannel(net::ConnectTcp(context_, Host, Port, Clock::now() + limits.replyTimeout),
                              limits.replyTimeout);
    passive_ = false;
    try {
        Reply greeting = control_.read(limits.replyTimeout);
        while (greeting.preliminary()) greeting = control_.read(limits.replyTimeout);
        if (greeting.code != 220) throw ReplyError(greeting);
    } catch (...) {
        control_.close();
        throw;
    }
    try {
        command("SYST");
        command("FEAT");
    } catch (...) {
        Disconnect();
        throw;
    }
}

void FtpClient::Login() {
    requireConnected();
    Reply reply = command("USER " + Username);
    if (reply.code == 331) {
        reply = command("PASS " + Password);
        if (reply.code != 230) throw ReplyError(reply);
    } else if (!reply.is({230, 232})) {
        throw ReplyError(reply);  // 332 too: no account is configured
    }
    command("FEAT");
    Reply type = command(std::string("TYPE ") + TypeLetter(type_));
    if (!type.positive()) throw ReplyError(type);
}

void FtpClient::TransferType(FtpTransferType type) {
    if (type != type_ && Connected()) {
        Reply reply = command(std::string("TYPE ") + TypeLetter(type));
        if (!reply.positive()) throw ReplyError(reply);
    }
    type_ = type;
}

std::vector<std::string> FtpClient::List() {
    requireConnected();
    const FtpTransferType previous = type_;
    TransferType(FtpTransferType::Ascii);
    TextSink sink(limits.maxListingBytes);
    try {
        transfer("LIST", sink);
    } catch (...) {
        try {
            TransferType(previous);
        } catch (...) {  // the transfer's failure is the one to report
        }
        throw;
    }
    TransferType(previous);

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
}

std::int64_t FtpClient::Size(const std::string& name) {
    requireConnected();
    Reply reply = command("SIZE " + name);
    return reply.code == 213 ? ParseSizeText(reply.text()) : -1;
}

void FtpClient::Get(const std::string& name, const std::string& localPath) {
    requireConnected();
    FileSink sink(localPath);
    transfer("RETR " + name, sink);
}

void FtpClient::transfer(const std::string& request, Sink& sink) {
    abortRequested_ = false;
    transferring_ = true;
    struct Done {
        std::atomic<bool>& flag;
        ~Done() { flag = false; }
    } done{transferring_};
    if (!passive_ && tryActive(request, sink)) return;
    runPassive(request, sink);
}

// Active mode: the host connects to us. Returns false, having switched to passive mode, when
// the host refuses PORT or its data connection does not arrive.
bool FtpClient::tryActive(const std::string& request, Sink& sink) {
    net::SyncListener listener(context_, control_.socket().local());
    Reply port = command(ActiveCommand(listener.local()));
    if (!port.positive()) {
        passive_ = true;
        return false;
    }
    Reply start = command(request);
    if (start.is({425, 426})) {  // the host could not open the data connection
        passive_ = true;
        return false;
    }
    if (!start.is({125, 150, 154})) throw ReplyError(start);

    const auto deadline = Clock::now() + limits.dataConnectTimeout;
    for (;;) {
        // The listener comes first: a fast host may have connected and already replied.
        using net::Ready;
        Ready ready = control_.buffered() ? net::WaitReadable(listener, nullptr, Clock::now())
                                          : net::WaitReadable(listener, &control_.socket(), deadline);
        if (ready == Ready::Timeout && control_.buffered()) ready = Ready::Second;
        if (ready == Ready::First) {
            auto data = listener.accept(Clock::now() + limits.dataConnectTimeout);
            if (!data) throw Error("Cannot accept the data connection: Accept timed out.");
            receive(std::move(*data), sink);
            return true;
        }
        if (ready == Ready::Timeout) {
            // Take the host's transfer back before trying again the other way.
            drainAfterAbor();
            passive_ = true;
            return false;
        }
        Reply late = control_.read(limits.replyTimeout);
        if (late.is({425, 426})) {
            passive_ = true;
            return false;
        }
        if (!late.preliminary()) throw ReplyError(late);
    }
}

void FtpClient::runPassive(const std::string& request, Sink& sink) {
    net::SyncSocket data = openPassive();
    Reply start = command(request);
    if (!start.is({125, 150, 154})) throw ReplyError(start);
    receive(std::move(data), sink);
}

net::SyncSocket FtpClient::openPassive() {
    // The data connection goes to the host we are talking to, whatever address PASV names:
    // a host behind NAT often names its private one, and no other machine should be reached.
    net::Tcp::endpoint host = control_.socket().peer();
    std::optional<std::uint16_t> port;
    Reply reply = command("EPSV");
    if (reply.code == 229) port = ParseEpsvPort(reply.text());
    if (!port) {
        reply = command("PASV");
        if (reply.code != 227) throw ReplyError(reply);
        port = ParsePasvPort(reply.text());
        if (!port) throw Error("Invalid passive reply: " + reply.text());
    }
    host.port(*port);
    net::SyncSocket data(context_);
    data.connect(host, Clock::now() + limits.dataConnectTimeout);
    return data;
}

void FtpClient::receive(net::SyncSocket data, Sink& sink) {
    {
        std::lock_guard lock(dataMutex_);
        data_ = &data;
    }
    auto closeData = [&] {
        std::lock_guard lock(dataMutex_);
        data_ = nullptr;
        data.close();
    };
    if (abortRequested_) {
        closeData();
        finishAborted();
    }
    std::vector<char> buffer(limits.blockBytes > 0 ? limits.blockBytes : 1);
    std::int64_t count = 0;
    if (events_.begin) events_.begin(0);
    try {
        for (bool more = true; more;) {
            std::size_t filled = 0;
            while (filled < buffer.size()) {
                const auto got = data.readSome(buffer.data() + filled, buffer.size() - filled,
                                               Clock::now() + limits.transferStallTimeout);
                if (!got) throw Error("The data connection stalled.");
                const std::size_t n = *got;
                if (n == 0) {
                    more = false;
                    break;
                }
                filled += n;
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
            if (!abortRequested_) control_.read(limits.replyTimeout);
        } catch (...) {
        }
        if (abortRequested_) finishAborted();
        throw;
    }
    closeData();
    if (events_.end) events_.end();
    if (abortRequested_) finishAborted();
    Reply done = control_.read(limits.replyTimeout);
    if (!done.is({226, 225, 250})) throw ReplyError(done);
}

void FtpClient::drainAfterAbor() {
    control_.send("ABOR");
    // A host may first answer the transfer (425, 426) and then the ABOR itself (225, 226).
    for (int i = 0; i < kMaxRepliesAfterAbor; ++i) {
        Reply reply = control_.read(limits.replyTimeout);
        if (reply.is({225, 226}) || reply.code >= 500) return;
    }
}

void FtpClient::finishAborted() {
    abortRequested_ = false;
    try {
        drainAfterAbor();
        // A host that had already finished answers the transfer (226) and the ABOR (225) apart.
        control_.read(limits.abortSettleWait);
    } catch (...) {
    }
    throw Error("Transfer aborted.");
}

void FtpClient::Abort() {
    if (transferring_) {
        // Another thread is inside a transfer: break its data connection off; it sends ABOR.
        abortRequested_ = true;
        std::lock_guard lock(dataMutex_);
        if (data_) data_->shutdown();
        return;
    }
    requireConnected();
    control_.send("ABOR");
    control_.read(limits.replyTimeout);
}

void FtpClient::Disconnect() {
    if (!control_.open()) return;
    try {
        control_.send("QUIT");
        control_.read(limits.quitReplyWait);
    } catch (...) {  // leaving anyway
    }
    control_.close();
}

}  // namespace quorvel
