/*
 * Reads and builds sockaddr_storage values by their family field, casting to sockaddr_in or
 * sockaddr_in6 for the fields each keeps. Addresses come from numeric text (Parse), the wildcard
 * (Any), an Asio endpoint or a descriptor's own ends, and go back to endpoints by copying the raw
 * bytes, with length marking how many of them are valid. OpenListener builds a non-blocking
 * listening descriptor from such an address.
 */
#include "ftp/net/SocketAddress.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quorvel::net {

std::string SocketAddress::host() const {
    // Zeroed, so a family other than IPv4 or IPv6 yields empty text.
    char text[INET6_ADDRSTRLEN] = {};
    if (family() == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(storage).sin_addr, text, sizeof text);
    } else if (family() == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(storage).sin6_addr, text, sizeof text);
    }
    return text;
}

std::uint16_t SocketAddress::port() const {
    if (family() == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(storage).sin_port);
    if (family() == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(storage).sin6_port);
    // Port 0 for an empty or unknown address; setPort likewise leaves such an address untouched.
    return 0;
}

void SocketAddress::setPort(std::uint16_t port) {
    if (family() == AF_INET) reinterpret_cast<sockaddr_in&>(storage).sin_port = htons(port);
    if (family() == AF_INET6) reinterpret_cast<sockaddr_in6&>(storage).sin6_port = htons(port);
}

bool SocketAddress::sameHost(const SocketAddress& other) const {
    if (family() != other.family()) return false;
    if (family() == AF_INET)
        return reinterpret_cast<const sockaddr_in&>(storage).sin_addr.s_addr ==
               reinterpret_cast<const sockaddr_in&>(other.storage).sin_addr.s_addr;
    // For IPv6 only the 16 address bytes are compared, not the scope or flow fields.
    if (family() == AF_INET6)
        return std::memcmp(&reinterpret_cast<const sockaddr_in6&>(storage).sin6_addr,
                           &reinterpret_cast<const sockaddr_in6&>(other.storage).sin6_addr, sizeof(in6_addr)) == 0;
    return false;
}

SocketAddress SocketAddress::Any(int family, std::uint16_t port) {
    SocketAddress a;
    if (family == AF_INET) {
        auto& in = reinterpret_cast<sockaddr_in&>(a.storage);
        in.sin_family = AF_INET;
        in.sin_addr.s_addr = htonl(INADDR_ANY);
        a.length = sizeof(sockaddr_in);
    } else {
        auto& in6 = reinterpret_cast<sockaddr_in6&>(a.storage);
        in6.sin6_family = AF_INET6;
        in6.sin6_addr = in6addr_any;
        a.length = sizeof(sockaddr_in6);
    }
    a.setPort(port);
    return a;
}

bool SocketAddress::Parse(int family, const std::string& host, std::uint16_t port, SocketAddress& out) {
    // Reset first, so a failed parse leaves `out` empty, with length 0.
    out = SocketAddress{};
    if (family == AF_INET) {
        auto& in = reinterpret_cast<sockaddr_in&>(out.storage);
        if (inet_pton(AF_INET, host.c_str(), &in.sin_addr) != 1) return false;
        in.sin_family = AF_INET;
        out.length = sizeof(sockaddr_in);
    } else if (family == AF_INET6) {
        auto& in6 = reinterpret_cast<sockaddr_in6&>(out.storage);
        if (inet_pton(AF_INET6, host.c_str(), &in6.sin6_addr) != 1) return false;
        in6.sin6_family = AF_INET6;
        out.length = sizeof(sockaddr_in6);
    } else {
        return false;
    }
    out.setPort(port);
    return true;
}

#ifndef _WIN32
SocketAddress SocketAddress::LocalOf(int fd) {
    SocketAddress a;
    // getsockname reads length as the room available and writes back the real size; on failure the
    // whole address is reset to empty.
    a.length = sizeof a.storage;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a.storage), &a.length) != 0) a = SocketAddress{};
    return a;
}

SocketAddress SocketAddress::PeerOf(int fd) {
    SocketAddress a;
    a.length = sizeof a.storage;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&a.storage), &a.length) != 0) a = SocketAddress{};
    return a;
}
#endif

SocketAddress SocketAddress::From(const Tcp::endpoint& endpoint) {
    SocketAddress a;
    // Clamped to the storage size so the copy cannot run past it.
    a.length = static_cast<socklen_t>(std::min<std::size_t>(endpoint.size(), sizeof a.storage));
    std::memcpy(&a.storage, endpoint.data(), a.length);
    return a;
}

Tcp::endpoint SocketAddress::endpoint() const {
    Tcp::endpoint out;
    // An empty address gives a default-constructed endpoint.
    if (length == 0) return out;
    std::memcpy(out.data(), &storage, length);
    out.resize(length);
    return out;
}

std::string HostNameOf(const SocketAddress& address) {
    char host[NI_MAXHOST] = {};
    // NI_NAMEREQD makes the look-up fail instead of returning numeric text, so the fallback below
    // is reached whenever no name exists.
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&address.storage), address.length, host, sizeof host,
                      nullptr, 0, NI_NAMEREQD) == 0)
        return host;
    return address.host();  // no name known: the address itself
}

#ifndef _WIN32
UniqueFd OpenListener(const SocketAddress& address, int backlog) {
    UniqueFd fd(::socket(address.family(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return fd;
    const int one = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // IPv6-only, so an IPv6 listener does not also take IPv4 connections on the same port.
    if (address.family() == AF_INET6) ::setsockopt(fd.get(), IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address.storage), address.length) != 0 ||
        ::listen(fd.get(), backlog) != 0) {
        // Closing the descriptor may change errno, so the bind or listen error is kept across the
        // reset.
        const int saved = errno;
        fd.reset();
        errno = saved;
    }
    return fd;
}
#endif

}  // namespace quorvel::net
