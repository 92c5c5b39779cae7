#pragma once
// A scripted FTP host for the client's tests: one control connection at a time on 127.0.0.1,
// plain test sockets (independent of the client's own socket layer), every command recorded.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/TestSocket.h"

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
    // In active mode the final reply comes before the data connection: what a client sees when it
    // notices the host's connection only after the host has finished and replied.
    bool finalReplyFirst = false;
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
        thread_ = std::thread([this] { Serve(); });
    }
    ~FakeFtpServer() {
        stop_ = true;
        thread_.join();
    }
    FakeFtpServer(const FakeFtpServer&) = delete;
    FakeFtpServer& operator=(const FakeFtpServer&) = delete;

    int port() const { return listener_.port(); }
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
    static void Reply(TestSocket& control, const std::string& text) { control.sendAll(text + "\r\n"); }
    void SendData(TestSocket& data, std::string_view content) {
        if (options_.stallAfter && content.size() > *options_.stallAfter) {
            data.sendAll(content.substr(0, *options_.stallAfter));
            stalling_ = true;
            while (!stop_ && !data.readable(20)) {
            }
            stalling_ = false;
            return;
        }
        if (options_.chunkPause.count() == 0) {
            data.sendAll(content);
            return;
        }
        while (!content.empty() && !stop_) {
            auto chunk = content.substr(0, 4096);
            if (!data.sendAll(chunk)) return;
            content.remove_prefix(chunk.size());
            std::this_thread::sleep_for(options_.chunkPause);
        }
    }
    // A connection to the address a PORT command named; none when it cannot be made.
    static TestSocket ConnectTo(const std::string& host, int port) {
        try {
            return TestSocket::Connect(host, port);
        } catch (const std::runtime_error&) {
            return {};
        }
    }

    void Serve() {
        while (!stop_) {
            TestSocket control = listener_.accept(20);
            if (!control) continue;
            ++started_;
            Session(control);
            control.close();
            ++ended_;
        }
    }

    // One control connection, until the client closes it or says QUIT.
    void Session(TestSocket& control) {
        Reply(control, options_.greeting);
        std::string buffer;
        std::string activeHost;
        int activePort = 0;
        std::optional<TestListener> passive;
        bool pendingTransfer = false;
        std::size_t restartAt = 0;
        TestSocket early;  // a data connection made at PORT
        while (!stop_) {
            auto end = buffer.find("\r\n");
            if (end == std::string::npos) {
                if (!control.readable(20)) continue;
                char chunk[1024];
                const long n = control.receive(chunk, sizeof chunk);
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
                if (!it->second.empty()) Reply(control, it->second);
                continue;
            }
            if (verb == "QUIT") {
                Reply(control, "221 Goodbye.");
                break;
            } else if (verb == "SYST") {
                Reply(control, "215 UNIX Type: L8");
            } else if (verb == "FEAT") {
                Reply(control, "211-Features:\r\n SIZE\r\n EPSV\r\n PASV\r\n211 End");
            } else if (verb == "USER") {
                Reply(control, "331 Password required.");
            } else if (verb == "PASS") {
                Reply(control, arg == options_.password ? "230 Logged in." : "530 Login incorrect.");
            } else if (verb == "TYPE") {
                Reply(control, "200 Type set to " + arg + ".");
            } else if (verb == "SIZE") {
                auto f = options_.files.find(arg);
                Reply(control, f == options_.files.end() ? "550 No such file." : "213 " + std::to_string(f->second.size()));
            } else if (verb == "REST" && options_.rest) {
                restartAt = std::stoul(arg);
                Reply(control, "350 Restarting at " + arg + ".");
            } else if (verb == "PORT") {
                if (options_.refusePort) {
                    Reply(control, "500 Illegal PORT command.");
                    continue;
                }
                unsigned h[6] = {};
                std::sscanf(arg.c_str(), "%u,%u,%u,%u,%u,%u", &h[0], &h[1], &h[2], &h[3], &h[4], &h[5]);
                activeHost = std::to_string(h[0]) + "." + std::to_string(h[1]) + "." + std::to_string(h[2]) + "." +
                             std::to_string(h[3]);
                activePort = static_cast<int>(h[4] * 256 + h[5]);
                passive.reset();
                if (options_.connectAtPort) early = ConnectTo(activeHost, activePort);
                Reply(control, "200 PORT command successful.");
            } else if (verb == "EPSV" || verb == "PASV") {
                if (verb == "EPSV" ? !options_.epsv : !options_.pasv) {
                    Reply(control, "500 Not understood.");
                    continue;
                }
                passive.emplace("127.0.0.1");
                const int p = passive->port();
                if (verb == "EPSV")
                    Reply(control, "229 Entering Extended Passive Mode (|||" + std::to_string(p) + "|)");
                else
                    Reply(control, "227 Entering Passive Mode (127,0,0,1," + std::to_string(p / 256) + "," +
                                  std::to_string(p % 256) + ").");
            } else if (verb == "LIST" || verb == "RETR") {
                std::string content = options_.listing;
                if (verb == "RETR") {
                    auto f = options_.files.find(arg);
                    if (f == options_.files.end()) {
                        Reply(control, "550 No such file.");
                        continue;
                    }
                    content = f->second.substr(std::min(restartAt, f->second.size()));
                }
                restartAt = 0;
                if (!passive && options_.stuckConnecting) {
                    pendingTransfer = true;
                    continue;
                }
                Reply(control, "150 Opening data connection.");
                const std::string finalReply = verb == "RETR" ? options_.retrFinalReply : "226 Transfer complete.";
                const bool replyFirst = options_.finalReplyFirst && !passive && !early;
                if (replyFirst) {
                    Reply(control, finalReply);
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the reply surely first
                }
                TestSocket data = std::exchange(early, TestSocket());
                if (data) {
                } else if (passive) {
                    data = passive->accept(5000);
                    passive.reset();
                } else if (options_.neverConnect) {
                    pendingTransfer = true;
                    continue;
                } else if (!activeHost.empty()) {
                    data = ConnectTo(activeHost, activePort);
                }
                if (!data) {
                    Reply(control, "425 Cannot open data connection.");
                    continue;
                }
                SendData(data, content);
                data.close();
                if (!replyFirst) Reply(control, finalReply);
            } else if (verb == "ABOR") {
                if (!options_.answerAbor) continue;
                if (pendingTransfer) {
                    Reply(control, "426 Connection closed; transfer aborted.");
                    Reply(control, "226 ABOR command successful.");
                } else {
                    Reply(control, "225 No transfer to abort.");
                }
                pendingTransfer = false;
            } else {
                Reply(control, "502 Command not implemented.");
            }
        }
    }

    FakeFtpOptions options_;
    TestListener listener_;  // on 127.0.0.1
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> started_{0};
    std::atomic<int> ended_{0};
    std::atomic<bool> stalling_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> commands_;
};

}  // namespace quorvel::test
