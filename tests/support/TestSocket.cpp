#include "tests/support/TestSocket.h"

#include <asio.hpp>
#include <chrono>
#ifndef _WIN32
#include <poll.h>
#endif
#include <stdexcept>

namespace quorvel::test {

namespace {

using Tcp = asio::ip::tcp;

// Waits up to `ms` until a read (or an accept) on the socket would not block. Asio's own waits
// cannot serve here: on Windows a wait to read is a read of no bytes, which a listening socket
// refuses, so the system's poll is asked directly.
bool WaitReadable(Tcp::socket::native_handle_type handle, int ms) {
#ifdef _WIN32
    WSAPOLLFD ready{handle, POLLRDNORM, 0};
    return ::WSAPoll(&ready, 1, ms) > 0;
#else
    pollfd ready{handle, POLLIN, 0};
    return ::poll(&ready, 1, ms) > 0;
#endif
}

Tcp::endpoint Endpoint(const std::string& host, int port) {
    asio::error_code ec;
    const auto address = asio::ip::make_address(host, ec);
    if (ec) throw std::runtime_error("not a numeric address: " + host);
    return {address, static_cast<unsigned short>(port)};
}

}  // namespace

struct TestSocket::Native {
    asio::io_context io{1};
    Tcp::socket socket{io};
};

TestSocket::TestSocket() = default;
TestSocket::TestSocket(std::unique_ptr<Native> native) : native_(std::move(native)) {}
TestSocket::~TestSocket() = default;
TestSocket::TestSocket(TestSocket&&) noexcept = default;
TestSocket& TestSocket::operator=(TestSocket&&) noexcept = default;

TestSocket TestSocket::Connect(const std::string& host, int port, const std::string& fromHost) {
    auto native = std::make_unique<Native>();
    const Tcp::endpoint target = Endpoint(host, port);
    native->socket.open(target.protocol());
    asio::error_code ec;
    if (!fromHost.empty()) native->socket.bind(Endpoint(fromHost, 0), ec);
    if (ec) throw std::runtime_error("bind to " + fromHost + " failed: " + ec.message());
    native->socket.connect(target, ec);
    if (ec)
        throw std::runtime_error("connect to " + host + ":" + std::to_string(port) + " failed: " + ec.message());
    return TestSocket(std::move(native));
}

TestSocket::operator bool() const { return native_ && native_->socket.is_open(); }

bool TestSocket::readable(int ms) {
    if (!*this) return false;
    asio::error_code ec;
    if (native_->socket.available(ec) > 0) return true;  // no wait for bytes already here
    return WaitReadable(native_->socket.native_handle(), ms);
}

long TestSocket::receive(char* buffer, std::size_t size) {
    if (!*this) return -1;
    asio::error_code ec;
    const std::size_t n = native_->socket.read_some(asio::buffer(buffer, size), ec);
    if (ec == asio::error::eof) return 0;
    return ec ? -1 : static_cast<long>(n);
}

bool TestSocket::sendAll(std::string_view bytes) {
    if (!*this) return false;
    asio::error_code ec;
    asio::write(native_->socket, asio::buffer(bytes.data(), bytes.size()), ec);
    return !ec;
}

std::string TestSocket::readToEnd() {
    std::string out;
    char block[65536];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline && readable()) {
        const long n = receive(block, sizeof block);
        if (n <= 0) break;
        out.append(block, static_cast<std::size_t>(n));
    }
    return out;
}

int TestSocket::localPort() const { return native_->socket.local_endpoint().port(); }
int TestSocket::peerPort() const { return native_->socket.remote_endpoint().port(); }

void TestSocket::close() {
    if (!*this) return;
    asio::error_code ignored;
    native_->socket.close(ignored);
}

struct TestListener::Native {
    asio::io_context io{1};
    Tcp::acceptor acceptor{io};
};

TestListener::TestListener(const std::string& host, int port) : native_(std::make_unique<Native>()) {
    const Tcp::endpoint local = Endpoint(host, port);
    asio::error_code ec;
    native_->acceptor.open(local.protocol(), ec);
#ifndef _WIN32
    // A port whose last connection is still winding down (TIME_WAIT) can be listened on again; a
    // port that is listened on stays refused. On Windows the same option would take a port that
    // is in use, and a winding-down one does not stand in the way there.
    if (!ec) native_->acceptor.set_option(Tcp::acceptor::reuse_address(true), ec);
#endif
    if (!ec && local.address().is_v6()) native_->acceptor.set_option(asio::ip::v6_only(true), ec);
    if (!ec) native_->acceptor.bind(local, ec);
    if (!ec) native_->acceptor.listen(16, ec);
    if (ec) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message());
}

TestListener::~TestListener() = default;
TestListener::TestListener(TestListener&&) noexcept = default;
TestListener& TestListener::operator=(TestListener&&) noexcept = default;

int TestListener::port() const { return native_->acceptor.local_endpoint().port(); }

bool TestListener::readable(int ms) { return WaitReadable(native_->acceptor.native_handle(), ms); }

TestSocket TestListener::accept(int ms) {
    if (!readable(ms)) return {};
    auto native = std::make_unique<TestSocket::Native>();
    asio::error_code ec;
    native_->acceptor.accept(native->socket, ec);
    if (ec) return {};
    return TestSocket(std::move(native));
}

bool HasIPv6Loopback() {
    try {
        TestListener probe("::1", 0);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

}  // namespace quorvel::test
