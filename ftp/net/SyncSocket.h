#pragma once
// The client side of the network layer: blocking calls for a caller that drives one
// connection at a time, each bounded by a deadline. Every socket of one caller shares that
// caller's SyncContext, whose loop runs on the calling thread only while a call waits.
#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ftp/net/Asio.h"

namespace quorvel::net {

using Deadline = Clock::time_point;

class SyncContext {
public:
    asio::io_context& io() { return io_; }
    // Runs the loop until `done` or `deadline`. At the deadline `cancel` stops the operation,
    // which is then run to its end; false then.
    bool runUntil(const bool& done, Deadline deadline, const std::function<void()>& cancel);
    // Once `*flag` is set (from any thread), every wait ends within a moment as at its deadline.
    void setInterrupt(const std::atomic<bool>* flag) { interrupt_ = flag; }

private:
    asio::io_context io_{1};
    const std::atomic<bool>* interrupt_ = nullptr;
};

class SyncSocket {
public:
    explicit SyncSocket(SyncContext& context) : context_(&context), socket_(context.io()) {}
    SyncSocket(SyncContext& context, Tcp::socket socket) : context_(&context), socket_(std::move(socket)) {}

    bool valid() const { return socket_.is_open(); }
    void close();
    // Ends both directions at once; the one call that may come from another thread.
    void shutdown();
    Tcp::endpoint local() const;
    Tcp::endpoint peer() const;
    Tcp::socket& handle() { return socket_; }

    // Throws Error ("Cannot connect to …") when `target` cannot be reached by `deadline`.
    void connect(const Tcp::endpoint& target, Deadline deadline);
    // One read: the count, 0 once the peer has closed, nothing at the deadline (no byte is
    // lost then). Throws Error when reading fails.
    std::optional<std::size_t> readSome(char* buffer, std::size_t size, Deadline deadline);
    // Every byte by `deadline`; throws Error when the peer is gone or the deadline passes.
    void writeAll(std::string_view bytes, Deadline deadline);

private:
    SyncContext* context_;
    Tcp::socket socket_;
};

class SyncListener {
public:
    // Listens on `local`'s address, on a port the system chooses. Throws Error on failure.
    SyncListener(SyncContext& context, const Tcp::endpoint& local);
    Tcp::endpoint local() const;
    Tcp::acceptor& handle() { return acceptor_; }
    SyncContext& context() { return *context_; }
    // The connection that arrives by `deadline`; nothing when none does. Throws Error on failure.
    std::optional<SyncSocket> accept(Deadline deadline);

private:
    SyncContext* context_;
    Tcp::acceptor acceptor_;
};

// Resolves `host` (a name, an IPv4 or an IPv6 address) and connects to the first of its
// addresses that answers by `deadline`. Throws Error with the reason when none does.
SyncSocket ConnectTcp(SyncContext& context, const std::string& host, int port, Deadline deadline);

enum class Ready { Timeout, First, Second };
// Waits until a connection arrives on `first` or `second` has bytes to read, at most until `deadline`.
Ready WaitReadable(SyncListener& first, SyncSocket* second, Deadline deadline);

// "127.0.0.1:21", "[::1]:21"
std::string AddressText(const Tcp::endpoint& address);

}  // namespace quorvel::net
