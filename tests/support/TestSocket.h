#pragma once
// Plain TCP sockets for tests that play a peer of the engines (a raw FTP client, a scripted host):
// blocking calls on standalone Asio, the same on every platform, and independent of the engines'
// own network layer. Every wait is bounded.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quorvel::test {

inline constexpr int kSocketWaitMs = 5000;

class TestSocket {
public:
    TestSocket();  // none
    ~TestSocket();
    TestSocket(TestSocket&&) noexcept;
    TestSocket& operator=(TestSocket&&) noexcept;

    // Connects to host:port (numeric IPv4 or IPv6), optionally from a given local address;
    // throws std::runtime_error when that fails.
    static TestSocket Connect(const std::string& host, int port, const std::string& fromHost = {});

    explicit operator bool() const;
    // True when a read would not block (bytes, or the peer has closed) within `ms`.
    bool readable(int ms = kSocketWaitMs);
    // One read: the count, 0 once the peer has closed, -1 when reading fails.
    long receive(char* buffer, std::size_t size);
    // Every byte; false when the peer is gone.
    bool sendAll(std::string_view bytes);
    // Everything until the peer closes (bounded in time).
    std::string readToEnd();
    int localPort() const;
    int peerPort() const;
    void close();

private:
    struct Native;
    friend class TestListener;
    explicit TestSocket(std::unique_ptr<Native> native);
    std::unique_ptr<Native> native_;
};

// A listening socket on `host` (numeric) and `port`, 0 for one the system chooses.
class TestListener {
public:
    // Throws std::runtime_error when the address cannot be taken.
    explicit TestListener(const std::string& host = "127.0.0.1", int port = 0);
    ~TestListener();
    TestListener(TestListener&&) noexcept;
    TestListener& operator=(TestListener&&) noexcept;

    int port() const;
    // True when a connection is waiting to be accepted within `ms`.
    bool readable(int ms = kSocketWaitMs);
    // The next connection; none when nothing arrives within `ms`.
    TestSocket accept(int ms = kSocketWaitMs);

private:
    struct Native;
    std::unique_ptr<Native> native_;
};

// Whether this machine can listen on the IPv6 loopback address.
bool HasIPv6Loopback();

}  // namespace quorvel::test
