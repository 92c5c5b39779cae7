#pragma once
// The FTP server: listens on every IPv4 and IPv6 address of one port and runs every client
// connection as a coroutine on one event loop with a small fixed pool of threads, so that idle
// connections cost no thread. stop() closes every connection and returns once the loop's
// threads have ended; they never wait for the caller.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "ftp/net/EventLoop.h"
#include "ftp/server/ServerEvents.h"
#include "ftp/server/Session.h"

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
    std::size_t connectionCount() const { return addresses_.connections(); }

private:
    net::Task<void> acceptLoop(net::Tcp::acceptor listener);
    net::Task<void> serve(net::Tcp::socket socket, std::string address);

    ServerEvents& events_;
    ServerOptions options_;
    std::atomic<std::uint16_t> dataPort_{0};
    std::atomic<bool> active_{false};
    std::uint16_t port_ = 0;
    AddressBook addresses_;
    net::EventLoop loop_;
    std::unique_ptr<SessionShared> shared_;
};

}  // namespace quorvel::ftpserver
