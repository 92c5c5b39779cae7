#pragma once
// The FTP server: listens on every IPv4 and IPv6 address of one port and runs each client
// connection on a thread of its own. stop() closes every connection and returns when all
// connection threads have ended; they never wait for the caller.
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ftp/server/ServerEvents.h"
#include "ftp/server/Session.h"
#include "ftp/server/Socket.h"

namespace quorvel::ftpserver {

class FtpServer {
public:
    explicit FtpServer(ServerEvents& events, ServerOptions options = {});
    ~FtpServer();
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    // `dataPort` is the source port of active data connections. A running server keeps its
    // listening port and only takes the new data port. Throws Error when the port cannot be had.
    void start(std::uint16_t port, std::uint16_t dataPort);
    void stop();
    bool active() const { return active_; }
    std::uint16_t port() const { return port_; }
    std::size_t connectionCount() const;

private:
    struct Connection {
        std::thread thread;
        std::atomic<bool> finished{false};
    };

    void acceptLoop();
    void reapFinished();

    ServerEvents& events_;
    ServerOptions options_;
    StopSignal stop_;
    std::atomic<std::uint16_t> dataPort_{0};
    std::atomic<bool> active_{false};
    std::uint16_t port_ = 0;
    std::vector<UniqueFd> listeners_;
    std::thread acceptor_;
    mutable std::mutex connectionsMutex_;
    std::list<Connection> connections_;
    std::unique_ptr<SessionShared> shared_;
};

}  // namespace quorvel::ftpserver
