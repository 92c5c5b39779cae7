#pragma once
// Socket addresses as the system holds them (IPv4 or IPv6), turned to and from Asio's endpoints,
// and a plain listening socket for peers that talk to the engines directly.
#include <cstdint>
#include <string>

#include <asio/ip/tcp.hpp>

#include "ftp/net/SocketHeaders.h"
#include "util/UniqueFd.h"

namespace quorvel::net {

using Tcp = asio::ip::tcp;

struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;

    int family() const { return storage.ss_family; }
    std::string host() const;  // numeric text, "127.0.0.1" or "::1"
    std::uint16_t port() const;
    void setPort(std::uint16_t port);
    // 0.0.0.0 or ::
    bool unspecified() const { return length != 0 && endpoint().address().is_unspecified(); }
    // Same IP address (the port is not compared).
    bool sameHost(const SocketAddress& other) const;

    static SocketAddress Any(int family, std::uint16_t port);
    // Numeric text of the given family; false when it is not an address of that family.
    static bool Parse(int family, const std::string& host, std::uint16_t port, SocketAddress& out);
#ifndef _WIN32  // for tests that talk to the engines over plain descriptors
    static SocketAddress LocalOf(int fd);
    static SocketAddress PeerOf(int fd);
#endif

    static SocketAddress From(const Tcp::endpoint& endpoint);
    Tcp::endpoint endpoint() const;
};

// The host's name for the address (a reverse look-up); the numeric text when none is known.
std::string HostNameOf(const SocketAddress& address);

#ifndef _WIN32
// A listening socket on `address`; on failure an empty descriptor and errno set.
UniqueFd OpenListener(const SocketAddress& address, int backlog);
#endif

}  // namespace quorvel::net
