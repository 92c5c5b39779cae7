/*
 * Wraps IPv4 TCP sockets in the POSIX calls the FTP client uses: connecting within a deadline,
 * listening on a system-chosen port, accepting within a timeout, waiting for one of two sockets to
 * become readable, and blocking send and receive. Socket holds one descriptor. close() and move
 * assignment close it, while release() hands it over without closing. Deadlines become poll
 * timeouts through PollMilliseconds, calls interrupted by a signal are retried, and failures throw
 * Error with the system's text.
 */
#include "ftp/client/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>

#include "util/Errors.h"

namespace quorvel::ftpclient {

namespace {

// Rounds the time left down to whole milliseconds, never below zero. The cap of 1,000,000 ms keeps
// the value within poll's int argument.
int PollMilliseconds(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<Milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return 0;
    return left > 1'000'000 ? 1'000'000 : static_cast<int>(left);
}

Socket NewTcpSocket() {
    // SOCK_CLOEXEC keeps the descriptor from passing into programs started by exec.
    Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!s.valid()) throw Error("Cannot create a socket: " + ErrorText(errno));
    return s;
}

void SetBlocking(const Socket& s, bool blocking) {
    // Only O_NONBLOCK is changed; the other status flags are kept.
    int flags = ::fcntl(s.fd(), F_GETFL);
    ::fcntl(s.fd(), F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

struct AddrInfoFree {
    void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};

}  // namespace

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        // The self check keeps a self-move from closing the descriptor it would then keep.
        close();
        fd_ = other.release();
    }
    return *this;
}

void Socket::close() {
    if (fd_ >= 0) ::close(fd_);
    // Setting fd_ to -1 makes a second close() do nothing.
    fd_ = -1;
}

int Socket::release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

std::string ErrorText(int code) { return std::system_category().message(code); }

Socket ConnectTcp(const sockaddr_in& address, Milliseconds timeout) {
    Socket s = NewTcpSocket();
    // Non-blocking connect, so that an unreachable host costs at most the timeout.
    SetBlocking(s, false);
    int rc = ::connect(s.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // EINPROGRESS is the normal answer of a non-blocking connect; any other error fails at once.
    if (rc != 0 && errno != EINPROGRESS)
        throw Error("Cannot connect to " + AddressText(address) + ": " + ErrorText(errno));
    if (rc != 0) {
        pollfd p{s.fd(), POLLOUT, 0};
        auto deadline = Clock::now() + timeout;
        int n;
        // On EINTR the wait is retried with the time left recomputed, so a signal does not stretch
        // the deadline.
        do n = ::poll(&p, 1, PollMilliseconds(deadline));
        while (n < 0 && errno == EINTR);
        if (n == 0) throw Error("Cannot connect to " + AddressText(address) + ": Connect timed out.");
        // Writability alone does not mean success; SO_ERROR holds the outcome of the connect.
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0) throw Error("Cannot connect to " + AddressText(address) + ": " + ErrorText(error));
    }
    // The socket goes back to blocking for its callers. TCP_NODELAY sends short command lines
    // without delay.
    SetBlocking(s, true);
    int one = 1;
    ::setsockopt(s.fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return s;
}

Socket ConnectTcp(const std::string& host, int port, Milliseconds timeout) {
    addrinfo hints{};
    // Only IPv4 is asked for, so each address found is a sockaddr_in, which the cast below relies
    // on.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (rc != 0) throw Error("Cannot resolve host \"" + host + "\": " + ::gai_strerror(rc));
    std::unique_ptr<addrinfo, AddrInfoFree> list(found);
    std::string lastFailure = "no address";
    // One deadline covers all addresses. With a 10 s timeout and a first address that takes 8 s to
    // fail, the next address gets about 2 s, and any later one at least 1 ms.
    auto deadline = Clock::now() + timeout;
    for (addrinfo* a = list.get(); a; a = a->ai_next) {
        sockaddr_in address = *reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        try {
            auto left = std::chrono::duration_cast<Milliseconds>(deadline - Clock::now());
            return ConnectTcp(address, left.count() > 0 ? left : Milliseconds(1));
        } catch (const Error& e) {
            // When every address fails, only the last failure is reported.
            lastFailure = e.what();
        }
    }
    throw Error(lastFailure);
}

Socket ListenOn(in_addr local) {
    Socket s = NewTcpSocket();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr = local;
    // Port 0 lets the system pick a free port, which getsockname through LocalAddress can read
    // back. A backlog of 1 allows one pending connection.
    address.sin_port = 0;
    if (::bind(s.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(s.fd(), 1) != 0)
        throw Error("Cannot listen for the data connection: " + ErrorText(errno));
    return s;
}

Socket AcceptWithin(const Socket& listener, Milliseconds timeout) {
    // A timeout returns an invalid Socket instead of throwing, so the caller can tell that no
    // connection came apart from a failure.
    if (WaitReadable(listener, nullptr, Clock::now() + timeout) == Ready::Timeout) return Socket();
    Socket s(::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!s.valid()) throw Error("Cannot accept the data connection: " + ErrorText(errno));
    return s;
}

sockaddr_in LocalAddress(const Socket& socket) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&address), &length);
    return address;
}

sockaddr_in PeerAddress(const Socket& socket) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getpeername(socket.fd(), reinterpret_cast<sockaddr*>(&address), &length);
    return address;
}

std::string AddressText(const sockaddr_in& address) {
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

Ready WaitReadable(const Socket& first, const Socket* second, Clock::time_point deadline) {
    // Without a second socket, the count passed to poll is 1, so the second entry is ignored.
    pollfd p[2] = {{first.fd(), POLLIN, 0}, {second ? second->fd() : -1, POLLIN, 0}};
    for (;;) {
        int n = ::poll(p, second ? 2 : 1, PollMilliseconds(deadline));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw Error("Cannot wait on a socket: " + ErrorText(errno));
        if (n == 0) return Ready::Timeout;
        // The first socket wins when both are ready. Any revents, including an error or a hang-up,
        // counts as ready, so the read that follows reports the failure.
        if (p[0].revents) return Ready::First;
        return Ready::Second;
    }
}

void SendAll(const Socket& socket, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a send on a closed connection into an EPIPE error instead of a
        // SIGPIPE signal. After a partial send, the loop sends the rest.
        ssize_t n = ::send(socket.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw Error("Cannot send to the host: " + ErrorText(errno));
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Blocks until at least one byte arrives, and returns 0 once the host has closed its side.
std::size_t ReadSome(const Socket& socket, char* buffer, std::size_t size) {
    for (;;) {
        ssize_t n = ::recv(socket.fd(), buffer, size, 0);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) throw Error("Cannot read from the host: " + ErrorText(errno));
    }
}

}  // namespace quorvel::ftpclient
