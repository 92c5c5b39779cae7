/*
 * Implements the socket helpers the header declares. SocketAddress reads and writes the address
 * and port in its sockaddr_storage by casting it to the IPv4 or IPv6 form its family names.
 * StopSignal pairs an atomic flag with a non-blocking eventfd. WaitFor polls a socket together
 * with that eventfd, so every wait ends once the signal is raised. SendAll loops send over a
 * non-blocking socket and falls back on WaitFor while the send buffer is full, and OpenListener
 * builds a bound, listening, non-blocking socket. After raise, waits keep returning Stopped until
 * reset is called.
 */
#include "ftp/server/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>

namespace quorvel::ftpserver {

std::string SocketAddress::host() const {
    // Zero-filled, so an address of any other family, such as an empty one, gives an empty string.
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
    // Any other family, including the zeroed one of an empty address, gives 0.
    return 0;
}

void SocketAddress::setPort(std::uint16_t port) {
    // Does nothing until the family field is set, which is why Any and Parse set the family before
    // calling it.
    if (family() == AF_INET) reinterpret_cast<sockaddr_in&>(storage).sin_port = htons(port);
    if (family() == AF_INET6) reinterpret_cast<sockaddr_in6&>(storage).sin6_port = htons(port);
}

bool SocketAddress::sameHost(const SocketAddress& other) const {
    // An IPv4 address and its IPv4-mapped IPv6 form differ in family, so they compare as different
    // hosts.
    if (family() != other.family()) return false;
    if (family() == AF_INET)
        return reinterpret_cast<const sockaddr_in&>(storage).sin_addr.s_addr ==
               reinterpret_cast<const sockaddr_in&>(other.storage).sin_addr.s_addr;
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
    // Must follow the family assignment above, or the port would be dropped.
    a.setPort(port);
    return a;
}

bool SocketAddress::Parse(int family, const std::string& host, std::uint16_t port, SocketAddress& out) {
    // The family is written only after inet_pton succeeds, so on failure family() stays 0 and
    // length stays 0.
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

SocketAddress SocketAddress::LocalOf(int fd) {
    SocketAddress a;
    // In-out length: the capacity goes in and the size actually filled comes back.
    a.length = sizeof a.storage;
    // On failure the result is the empty address: family 0, port 0, empty host text.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a.storage), &a.length) != 0) a = SocketAddress{};
    return a;
}

SocketAddress SocketAddress::PeerOf(int fd) {
    SocketAddress a;
    a.length = sizeof a.storage;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&a.storage), &a.length) != 0) a = SocketAddress{};
    return a;
}

// The counter starts at 0; non-blocking, so reset on an unraised signal fails at once instead of
// blocking.
StopSignal::StopSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void StopSignal::raise() {
    // Set before the write, so a thread woken by the descriptor already finds raised() true.
    raised_ = true;
    const std::uint64_t one = 1;
    // The counter stays above zero until reset, so every poll keeps seeing it.
    [[maybe_unused]] auto n = ::write(fd_.get(), &one, sizeof one);
}

void StopSignal::reset() {
    raised_ = false;
    std::uint64_t value = 0;
    // Reading an eventfd returns its counter and sets it back to 0, which stops poll from
    // reporting it.
    [[maybe_unused]] auto n = ::read(fd_.get(), &value, sizeof value);
}

bool StopSignal::raised() const { return raised_; }

WaitResult WaitFor(int fd, short events, const StopSignal& stop, std::chrono::milliseconds timeout) {
    // Fixed once, so retries after EINTR do not extend the overall limit.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        int wait = -1;
        if (timeout.count() > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return WaitResult::Timeout;
            // Capped so the value fits poll's int argument; the loop recomputes what is left after
            // each wake-up.
            wait = static_cast<int>(std::min<long long>(left.count(), 1'000'000));
        }
        // The stop descriptor comes first and is checked first, so when both are ready the result
        // is Stopped.
        pollfd p[2] = {{stop.fd(), POLLIN, 0}, {fd, events, 0}};
        const int n = ::poll(p, 2, wait);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Every poll error other than EINTR is reported as Stopped.
            return WaitResult::Stopped;
        }
        if (p[0].revents) return WaitResult::Stopped;
        if (p[1].revents) return WaitResult::Ready;  // errors and hang-ups show in the next call
        if (n == 0 && timeout.count() > 0) return WaitResult::Timeout;
    }
}

void SetNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

bool SendAll(int fd, std::string_view data, const StopSignal& stop, std::chrono::milliseconds timeout) {
    while (!data.empty()) {
        // MSG_NOSIGNAL makes a closed peer give an EPIPE error, which ends in false, instead of
        // raising SIGPIPE.
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n > 0) {
            data.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Each stall gets the whole timeout afresh, so the limit bounds one wait, not the total
        // send.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (WaitFor(fd, POLLOUT, stop, timeout) != WaitResult::Ready) return false;
            continue;
        }
        // Reached for a zero return or any other error, such as EPIPE or ECONNRESET.
        return false;
    }
    return true;
}

UniqueFd OpenListener(const SocketAddress& address, int backlog) {
    // Created non-blocking and close-on-exec, so accepts on it must go through WaitFor.
    UniqueFd fd(::socket(address.family(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return fd;
    const int one = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // An IPv6 listener takes no IPv4 connections, so an IPv4 listener can bind the same port
    // beside it.
    if (address.family() == AF_INET6) ::setsockopt(fd.get(), IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address.storage), address.length) != 0 ||
        ::listen(fd.get(), backlog) != 0) {
        // Closing the descriptor may change errno, and callers read errno to learn why this
        // failed.
        const int saved = errno;
        fd.reset();
        errno = saved;
    }
    return fd;
}

}  // namespace quorvel::ftpserver
