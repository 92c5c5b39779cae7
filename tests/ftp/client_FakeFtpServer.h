#pragma once
// A scripted FTP host for the client's tests: one control connection at a time on 127.0.0.1,
// plain POSIX sockets (independent of the client's own socket layer), every command recorded.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quorvel::test {

struct FakeFtpOptions {
    std::string greeting = "220 Fake host ready";
    std::string user = "MyLogin";
    std::string password = "TeaKettles";
    std::map<std::string, std::string> files = {};  // what RETR and SIZE serve
    std::string listing = "-rw-r--r-- 1 ftp ftp 3 Jan 01 00:00 a.zip\r\n-rw-r--r-- 1 ftp ftp 0 Jan 01 00:00 b.zip\r\n";
    bool refusePort = false;    // PORT answered 500
    bool neverConnect = false;  // PORT accepted, 150 to the transfer, then the data connection never comes
    // PORT accepted, then no reply at all to an active transfer: a host still trying to reach a
    // client behind a firewall. Passive transfers are served.
    bool stuckConnecting = false;
    bool rest = true;           // REST answered 350 (else 502)
    bool connectAtPort = false;  // the data connection is made as soon as PORT names it, before any request
    bool epsv = true;           // EPSV answered 229 (else 500)
    bool pasv = true;           // PASV answered 227 (else 500)
    bool answerAbor = true;
    std::string retrFinalReply = "226 Transfer complete.";  // after a file's data
    std::chrono::milliseconds chunkPause{0};  // a pause after every 4 KiB of data: a slow host
    // A stalled host: this many bytes of a longer file, then nothing more until the client gives
    // the data connection up (or the host stops).
    std::optional<std::size_t> stallAfter = std::nullopt;
    // Replaces the reply to a verb (lines joined by "\r\n"); the verb's other effects are skipped.
    std::map<std::string, std::string> replies = {};
};

class FakeFtpServer {
public:
    explicit FakeFtpServer(FakeFtpOptions options) : options_(std::move(options)) {
        listener_ = ListenLoopback(&port_);
        thread_ = std::thread([this] { Serve(); });
    }
    ~FakeFtpServer() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    FakeFtpServer(const FakeFtpServer&) = delete;
    FakeFtpServer& operator=(const FakeFtpServer&) = delete;

    int port() const { return port_; }
    std::vector<std::string> commands() const {
        std::lock_guard lock(mutex_);
        return commands_;
    }
    // Waits (bounded) until the current control connection has been closed by the client.
    bool waitSessionsEnded(int count, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) const {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (ended_ < count) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    int sessionsStarted() const { return started_; }
    // True while a transfer hangs after its first stallAfter bytes.
    bool stalling() const { return stalling_; }

private:
    static int ListenLoopback(int* port) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 4);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        if (port) *port = ntohs(a.sin_port);
        return fd;
    }
    static bool Readable(int fd, int ms) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }
    static void Send(int fd, const std::string& text) {
        std::string_view rest = text;
        while (!rest.empty()) {
            ssize_t n = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
            if (n <= 0) return;
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    void Reply(int fd, const std::string& text) { Send(fd, text + "\r\n"); }
    void SendData(int fd, std::string_view content) {
        if (options_.stallAfter && content.size() > *options_.stallAfter) {
            Send(fd, std::string(content.substr(0, *options_.stallAfter)));
            stalling_ = true;
            while (!stop_ && !Readable(fd, 20)) {
            }
            stalling_ = false;
            return;
        }
        if (options_.chunkPause.count() == 0) return Send(fd, std::string(content));
        while (!content.empty() && !stop_) {
            auto chunk = content.substr(0, 4096);
            if (::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(chunk.size())) return;
            content.remove_prefix(chunk.size());
            std::this_thread::sleep_for(options_.chunkPause);
        }
    }

    void Serve() {
        while (!stop_) {
            if (!Readable(listener_, 20)) continue;
            int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            ++started_;
            Session(fd);
            ::close(fd);
            ++ended_;
        }
    }

    // One control connection, until the client closes it or says QUIT.
    void Session(int fd) {
        Reply(fd, options_.greeting);
        std::string buffer;
        sockaddr_in active{};
        int passive = -1;
        bool pendingTransfer = false;
        std::size_t restartAt = 0;
        int early = -1;  // a data connection made at PORT
        while (!stop_) {
            auto end = buffer.find("\r\n");
            if (end == std::string::npos) {
                if (!Readable(fd, 20)) continue;
                char chunk[1024];
                ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                if (n <= 0) break;
                buffer.append(chunk, static_cast<std::size_t>(n));
                continue;
            }
            std::string line = buffer.substr(0, end);
            buffer.erase(0, end + 2);
            {
                std::lock_guard lock(mutex_);
                commands_.push_back(line);
            }
            std::string verb = line.substr(0, line.find(' '));
            std::string arg = line.size() > verb.size() + 1 ? line.substr(verb.size() + 1) : "";
            if (auto it = options_.replies.find(verb); it != options_.replies.end()) {
                if (!it->second.empty()) Reply(fd, it->second);
                continue;
            }
            if (verb == "QUIT") {
                Reply(fd, "221 Goodbye.");
                break;
            } else if (verb == "SYST") {
                Reply(fd, "215 UNIX Type: L8");
            } else if (verb == "FEAT") {
                Reply(fd, "211-Features:\r\n SIZE\r\n EPSV\r\n PASV\r\n211 End");
            } else if (verb == "USER") {
                Reply(fd, "331 Password required.");
            } else if (verb == "PASS") {
                Reply(fd, arg == options_.password ? "230 Logged in." : "530 Login incorrect.");
            } else if (verb == "TYPE") {
                Reply(fd, "200 Type set to " + arg + ".");
            } else if (verb == "SIZE") {
                auto f = options_.files.find(arg);
                Reply(fd, f == options_.files.end() ? "550 No such file." : "213 " + std::to_string(f->second.size()));
            } else if (verb == "REST" && options_.rest) {
                restartAt = std::stoul(arg);
                Reply(fd, "350 Restarting at " + arg + ".");
            } else if (verb == "PORT") {
                if (options_.refusePort) {
                    Reply(fd, "500 Illegal PORT command.");
                    continue;
                }
                unsigned h[6] = {};
                std::sscanf(arg.c_str(), "%u,%u,%u,%u,%u,%u", &h[0], &h[1], &h[2], &h[3], &h[4], &h[5]);
                active = {};
                active.sin_family = AF_INET;
                active.sin_addr.s_addr = htonl(h[0] << 24 | h[1] << 16 | h[2] << 8 | h[3]);
                active.sin_port = htons(static_cast<std::uint16_t>(h[4] * 256 + h[5]));
                if (passive >= 0) ::close(passive);
                passive = -1;
                if (options_.connectAtPort) {
                    if (early >= 0) ::close(early);
                    early = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                    ::connect(early, reinterpret_cast<sockaddr*>(&active), sizeof active);
                }
                Reply(fd, "200 PORT command successful.");
            } else if (verb == "EPSV" || verb == "PASV") {
                if (verb == "EPSV" ? !options_.epsv : !options_.pasv) {
                    Reply(fd, "500 Not understood.");
                    continue;
                }
                if (passive >= 0) ::close(passive);
                int p = 0;
                passive = ListenLoopback(&p);
                if (verb == "EPSV")
                    Reply(fd, "229 Entering Extended Passive Mode (|||" + std::to_string(p) + "|)");
                else
                    Reply(fd, "227 Entering Passive Mode (127,0,0,1," + std::to_string(p / 256) + "," +
                                  std::to_string(p % 256) + ").");
            } else if (verb == "LIST" || verb == "RETR") {
                std::string content = options_.listing;
                if (verb == "RETR") {
                    auto f = options_.files.find(arg);
                    if (f == options_.files.end()) {
                        Reply(fd, "550 No such file.");
                        continue;
                    }
                    content = f->second.substr(std::min(restartAt, f->second.size()));
                }
                restartAt = 0;
                if (passive < 0 && options_.stuckConnecting) {
                    pendingTransfer = true;
                    continue;
                }
                Reply(fd, "150 Opening data connection.");
                int data = std::exchange(early, -1);
                if (data >= 0) {
                } else if (passive >= 0) {
                    if (Readable(passive, 5000)) data = ::accept4(passive, nullptr, nullptr, SOCK_CLOEXEC);
                    ::close(passive);
                    passive = -1;
                } else if (options_.neverConnect) {
                    pendingTransfer = true;
                    continue;
                } else if (active.sin_family == AF_INET) {
                    data = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                    if (::connect(data, reinterpret_cast<sockaddr*>(&active), sizeof active) != 0) {
                        ::close(data);
                        data = -1;
                    }
                }
                if (data < 0) {
                    Reply(fd, "425 Cannot open data connection.");
                    continue;
                }
                SendData(data, content);
                ::close(data);
                Reply(fd, verb == "RETR" ? options_.retrFinalReply : "226 Transfer complete.");
            } else if (verb == "ABOR") {
                if (!options_.answerAbor) continue;
                if (pendingTransfer) {
                    Reply(fd, "426 Connection closed; transfer aborted.");
                    Reply(fd, "226 ABOR command successful.");
                } else {
                    Reply(fd, "225 No transfer to abort.");
                }
                pendingTransfer = false;
            } else {
                Reply(fd, "502 Command not implemented.");
            }
        }
        if (passive >= 0) ::close(passive);
        if (early >= 0) ::close(early);
    }

    FakeFtpOptions options_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> started_{0};
    std::atomic<int> ended_{0};
    std::atomic<bool> stalling_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> commands_;
};

}  // namespace quorvel::test
