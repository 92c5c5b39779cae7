#include "ftp/server/FtpServer.h"

#include <cerrno>
#include <vector>

#include "ftp/net/DescriptorReserve.h"
#include "util/Errors.h"

namespace quorvel::ftpserver {

namespace {

constexpr int kBacklog = 128;
constexpr int kPortZeroAttempts = 20;  // for a free port that is free on both IPv4 and IPv6
// Out of descriptors with no reserve to spend: the running connections get a moment before
// the next accept.
constexpr net::Milliseconds kNoDescriptorPause{50};

[[noreturn]] void BindFailure(const net::ErrorCode& error) {
    if (error == asio::error::address_in_use)
        throw Error("Could not bind socket. Address and port are already in use.");
    throw Error("Could not bind socket. " + SystemErrorText(error.value()));
}

bool NoIPv6(const net::ErrorCode& error) {
    return error == asio::error::address_family_not_supported || error.value() == EADDRNOTAVAIL ||
           error.value() == EPROTONOSUPPORT;
}

// A port whose last connections are still winding down can be listened on again at once; a
// port another listener holds stays refused ("already in use"). On Windows SO_REUSEADDR would
// let this listener share a port that is in use; a port with connections winding down is free
// there without it.
void AllowRestart([[maybe_unused]] net::Tcp::acceptor& acceptor, [[maybe_unused]] net::ErrorCode& error) {
#ifndef _WIN32
    acceptor.set_option(net::Tcp::acceptor::reuse_address(true), error);
#endif
}

// A listener on every address of one family; the error when it cannot be had.
net::ErrorCode Listen(net::Tcp::acceptor& acceptor, const net::Tcp::endpoint& address) {
    net::ErrorCode error;
    acceptor.open(address.protocol(), error);
    if (!error) AllowRestart(acceptor, error);
    if (!error && address.protocol() == net::Tcp::v6()) acceptor.set_option(asio::ip::v6_only(true), error);
    if (!error) acceptor.bind(address, error);
    if (!error) acceptor.listen(kBacklog, error);
    if (error) {
        net::ErrorCode ignored;
        acceptor.close(ignored);
    }
    return error;
}

std::string Refusal() { return FormatReply(ReplyCode::ServiceNotAvailable, Text::ClosingControl); }

// One connection too many: told so, and closed.
net::Task<void> Refuse(net::Tcp::socket socket, net::Milliseconds limit) {
    co_await net::WriteAll(socket, Refusal(), limit);
}

bool OutOfDescriptors(const net::ErrorCode& error) {
    return error == asio::error::no_descriptors || error.value() == ENFILE;
}

// The process has no descriptor left, so the waiting connection cannot be accepted the usual
// way and would hang in the queue. The reserve makes room to accept it, refuse it at once (the
// short reply fits a fresh socket's buffer, no wait) and close it. False when there was no
// reserve to spend.
bool RefuseWithReserve(net::Tcp::acceptor& listener, net::DescriptorReserve& reserve) {
    if (!reserve.held()) {
        reserve.take();
        return false;
    }
    reserve.release();
    {
        net::ErrorCode error;
        net::Tcp::socket socket(listener.get_executor());
        listener.non_blocking(true, error);  // an accept that finds the queue empty must not block the loop
        if (!error) listener.accept(socket, error);
        if (!error) socket.non_blocking(true, error);
        if (!error) socket.send(asio::buffer(Refusal()), 0, error);
        socket.close(error);
    }
    reserve.take();
    return true;
}

}  // namespace

FtpServer::FtpServer(ServerEvents& events, ServerOptions options)
    : events_(events), options_(options), addresses_(options.maxConnections, options.maxPerAddress) {}

FtpServer::~FtpServer() { stop(); }

void FtpServer::start(std::uint16_t port, std::uint16_t dataPort) {
    dataPort_ = dataPort;
    if (active_) return;
    net::RaiseDescriptorLimit();

    loop_.start([&](asio::io_context& context) {
        std::vector<net::Tcp::acceptor> listeners;
        for (int attempt = 0; attempt < kPortZeroAttempts; ++attempt) {
            listeners.clear();
            net::Tcp::acceptor& v4 = listeners.emplace_back(context);
            if (const auto error = Listen(v4, {net::Tcp::v4(), port})) BindFailure(error);
            const std::uint16_t chosen = v4.local_endpoint().port();
            net::Tcp::acceptor& v6 = listeners.emplace_back(context);
            if (const auto error = Listen(v6, {net::Tcp::v6(), chosen})) {
                listeners.pop_back();
                if (port == 0 && error == asio::error::address_in_use) {
                    listeners.clear();
                    continue;  // that free IPv4 port is taken on IPv6: another
                }
                if (!NoIPv6(error)) BindFailure(error);
            }
            port_ = chosen;
            break;
        }
        if (listeners.empty()) BindFailure(asio::error::address_in_use);
        shared_ = std::make_unique<SessionShared>(SessionShared{events_, dataPort_, options_, loop_.workers(), addresses_});
        // Each listener belongs to its accepting coroutine and goes with the loop.
        for (auto& listener : listeners) asio::co_spawn(context, acceptLoop(std::move(listener)), asio::detached);
    });
    active_ = true;
}

void FtpServer::stop() {
    if (!active_) return;
    loop_.stop();  // every listener and connection, with its coroutine and socket, goes with the loop
    shared_.reset();
    active_ = false;
}

net::Task<void> FtpServer::acceptLoop(net::Tcp::acceptor listener) {
    net::DescriptorReserve reserve;
    while (true) {
        // Each connection gets a strand of its own: its steps never run at once on two threads.
        net::Tcp::socket socket(asio::make_strand(listener.get_executor()));
        net::ErrorCode error;
        co_await listener.async_accept(socket, asio::redirect_error(asio::use_awaitable, error));
        if (error == asio::error::operation_aborted) co_return;
        if (error) {
            if (OutOfDescriptors(error) && !RefuseWithReserve(listener, reserve))
                co_await net::Pause(kNoDescriptorPause);
            continue;
        }
        // Replies are small and often come in pairs (150, then 226): send each at once.
        socket.set_option(net::Tcp::no_delay(true), error);
        const auto executor = socket.get_executor();
        std::string address = SocketAddress::From(socket.remote_endpoint(error)).host();
        if (!addresses_.admit(address)) {
            asio::co_spawn(executor, Refuse(std::move(socket), options_.replyTimeout), asio::detached);
            continue;
        }
        asio::co_spawn(executor, serve(std::move(socket), std::move(address)), asio::detached);
    }
}

net::Task<void> FtpServer::serve(net::Tcp::socket socket, std::string address) {
    struct Admitted {
        AddressBook& book;
        const std::string& address;
        ~Admitted() { book.release(address); }
    } admitted{addresses_, address};
    const auto session = std::make_unique<Session>(std::move(socket), *shared_);
    try {
        co_await session->run();
    } catch (...) {
        // A connection that fails ends alone; the server goes on.
    }
}

}  // namespace quorvel::ftpserver
