/*
 * Gives the client blocking calls built on Asio: each call starts one asynchronous operation whose
 * handler sets a local `done` flag, and SyncContext::runUntil drives the io_context on the calling
 * thread until that flag is set or the deadline passes. On a timeout the given cancel action runs
 * and the context is drained so the handler, which refers to the caller's locals, has run before
 * the call returns. Failures throw Error with the system's text; read and accept timeouts give
 * empty results, and WaitReadable gives Ready::Timeout.
 */
#include "ftp/net/SyncSocket.h"

#include <algorithm>

#include "util/Errors.h"

namespace quorvel::net {

namespace {

// How often a wait that can be interrupted looks at its flag.
constexpr Milliseconds kInterruptPoll{100};

std::string Message(const ErrorCode& error) { return SystemErrorText(error.value()); }

}  // namespace

bool SyncContext::runUntil(const bool& done, Deadline deadline, const std::function<void()>& cancel) {
    // A previous call may have left the context stopped; restart lets run_one_until work again.
    io_.restart();
    while (!done) {
        // A raised interrupt flag pulls the deadline to now, so the operation is cancelled on this
        // pass.
        if (interrupt_ && *interrupt_) deadline = std::min(deadline, Clock::now());
        // With a flag to watch, each wait lasts at most kInterruptPoll, so a raised flag is seen
        // within about 100 ms.
        const Deadline until = interrupt_ ? std::min(deadline, Clock::now() + kInterruptPoll) : deadline;
        // Past the deadline, what is ready still runs once before the operation is given up.
        const std::size_t ran = Clock::now() < until ? io_.run_one_until(until) : io_.poll_one();
        if (done) break;
        if (ran == 0 && Clock::now() >= deadline) {
            cancel();
            io_.restart();
            // Drains until the cancelled handler has run, normally with operation_aborted, because
            // it writes to locals in the caller's frame.
            while (!done && io_.run_one() > 0) {
            }
            return false;
        }
        // run_one_until stops the context when it runs out of work; restart so the next pass can
        // wait again.
        if (io_.stopped()) io_.restart();
    }
    return true;
}

void SyncSocket::close() {
    ErrorCode ignored;
    socket_.close(ignored);
}

void SyncSocket::shutdown() {
    ErrorCode ignored;
    socket_.shutdown(Tcp::socket::shutdown_both, ignored);
}

Tcp::endpoint SyncSocket::local() const {
    ErrorCode ignored;
    return socket_.local_endpoint(ignored);
}

Tcp::endpoint SyncSocket::peer() const {
    ErrorCode ignored;
    return socket_.remote_endpoint(ignored);
}

void SyncSocket::connect(const Tcp::endpoint& target, Deadline deadline) {
    bool done = false;
    ErrorCode result;
    socket_.async_connect(target, [&](const ErrorCode& error) {
        result = error;
        done = true;
    });
    // On timeout the socket is closed, which ends the pending connect.
    const bool inTime = context_->runUntil(done, deadline, [this] { close(); });
    if (!inTime) throw Error("Cannot connect to " + AddressText(target) + ": Connect timed out.");
    if (result) {
        close();
        throw Error("Cannot connect to " + AddressText(target) + ": " + Message(result));
    }
    ErrorCode ignored;
    // Nagle's algorithm is turned off so small writes go out without delay.
    socket_.set_option(Tcp::no_delay(true), ignored);
}

std::optional<std::size_t> SyncSocket::readSome(char* buffer, std::size_t size, Deadline deadline) {
    bool done = false;
    ErrorCode result;
    std::size_t count = 0;
    socket_.async_read_some(asio::buffer(buffer, size), [&](const ErrorCode& error, std::size_t n) {
        result = error;
        count = n;
        done = true;
    });
    const bool inTime = context_->runUntil(done, deadline, [this] {
        ErrorCode ignored;
        socket_.cancel(ignored);
    });
    if (count > 0) return count;  // bytes that came with the cancellation still count
    // A timeout gives nothing rather than throwing, and end of stream gives 0.
    if (!inTime) return std::nullopt;
    if (result == asio::error::eof) return std::size_t{0};
    if (result) throw Error("Cannot read from the host: " + Message(result));
    return count;
}

void SyncSocket::writeAll(std::string_view bytes, Deadline deadline) {
    bool done = false;
    ErrorCode result;
    asio::async_write(socket_, asio::buffer(bytes.data(), bytes.size()), [&](const ErrorCode& error, std::size_t) {
        result = error;
        done = true;
    });
    const bool inTime = context_->runUntil(done, deadline, [this] {
        ErrorCode ignored;
        socket_.cancel(ignored);
    });
    // async_write may have sent part of `bytes` before the timeout; how much is not reported.
    if (!inTime) throw Error("Cannot send to the host: Send timed out.");
    if (result) throw Error("Cannot send to the host: " + Message(result));
}

SyncListener::SyncListener(SyncContext& context, const Tcp::endpoint& local)
    : context_(&context), acceptor_(context.io()) {
    // Port 0 lets the system choose a free port on the given local address; a backlog of 1 is for
    // a single connection.
    const Tcp::endpoint address(local.address(), 0);
    ErrorCode error;
    acceptor_.open(address.protocol(), error);
    if (!error) acceptor_.bind(address, error);
    if (!error) acceptor_.listen(1, error);
    if (error) throw Error("Cannot listen for the data connection: " + Message(error));
}

Tcp::endpoint SyncListener::local() const {
    ErrorCode ignored;
    return acceptor_.local_endpoint(ignored);
}

std::optional<SyncSocket> SyncListener::accept(Deadline deadline) {
    bool done = false;
    ErrorCode result;
    Tcp::socket socket(context_->io());
    acceptor_.async_accept(socket, [&](const ErrorCode& error) {
        result = error;
        done = true;
    });
    const bool inTime = context_->runUntil(done, deadline, [this] {
        ErrorCode ignored;
        acceptor_.cancel(ignored);
    });
    // Success is checked before the deadline, so a connection accepted on the final pass is still
    // returned.
    if (!result && done && socket.is_open()) return SyncSocket(*context_, std::move(socket));
    if (!inTime) return std::nullopt;
    throw Error("Cannot accept the data connection: " + Message(result));
}

SyncSocket ConnectTcp(SyncContext& context, const std::string& host, int port, Deadline deadline) {
    Tcp::resolver resolver(context.io());
    bool done = false;
    ErrorCode result;
    Tcp::resolver::results_type found;
    resolver.async_resolve(host, std::to_string(port), Tcp::resolver::numeric_service,
                           [&](const ErrorCode& error, Tcp::resolver::results_type results) {
                               result = error;
                               found = std::move(results);
                               done = true;
                           });
    // numeric_service: the port is taken as a number, never looked up as a service name.
    if (!context.runUntil(done, deadline, [&] { resolver.cancel(); }))
        throw Error("Cannot resolve host \"" + host + "\": timed out.");
    if (result) throw Error("Cannot resolve host \"" + host + "\": " + result.message());
    std::string lastFailure = "no address";
    // Addresses are tried in resolver order, all under the one deadline, so a slow first address
    // can use up the time for the rest; the last failure, or "no address" for an empty list, is
    // thrown.
    for (const auto& entry : found) {
        SyncSocket socket(context);
        try {
            socket.connect(entry.endpoint(), deadline);
            return socket;
        } catch (const Error& e) {
            lastFailure = e.what();
        }
    }
    throw Error(lastFailure);
}

Ready WaitReadable(SyncListener& first, SyncSocket* second, Deadline deadline) {
    bool done = false, firstReady = false, secondReady = false;
    int pending = 0;
    // A wait that ends with an error counts as ready: the error shows in the next call.
    const auto waiter = [&](bool& ready) {
        // pending counts waits whose handler has not yet run, so the cleanup below can wait for
        // both.
        ++pending;
        return [&](const ErrorCode& error) {
            --pending;
            // A cancelled wait marks nothing, so only real readiness or an error sets its flag.
            if (error != asio::error::operation_aborted) ready = done = true;
        };
    };
    first.handle().async_wait(Tcp::acceptor::wait_read, waiter(firstReady));
    if (second) second->handle().async_wait(Tcp::socket::wait_read, waiter(secondReady));
    const auto cancelBoth = [&] {
        ErrorCode ignored;
        first.handle().cancel(ignored);
        if (second) second->handle().cancel(ignored);
    };
    SyncContext& context = first.context();
    context.runUntil(done, deadline, cancelBoth);
    context.io().poll();  // the other one may be ready as well
    // Both waits are cancelled and run to completion, so no handler still refers to these locals
    // once this returns.
    cancelBoth();
    context.io().restart();
    while (pending > 0 && context.io().run_one() > 0) {
    }
    // The listener comes first: a fast host may have connected and already replied.
    if (firstReady) return Ready::First;
    if (secondReady) return Ready::Second;
    return Ready::Timeout;
}

std::string AddressText(const Tcp::endpoint& address) {
    const std::string host = address.address().to_string();
    const std::string port = std::to_string(address.port());
    // IPv6 hosts go in brackets so the port's colon stays apart from theirs: "[::1]:21".
    return address.address().is_v6() ? "[" + host + "]:" + port : host + ":" + port;
}

}  // namespace quorvel::net
