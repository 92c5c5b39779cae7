#include "ftp/server/FtpServer.h"

#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <system_error>

#include "util/Errors.h"

namespace quorvel::ftpserver {

namespace {

constexpr int kBacklog = 128;
constexpr int kReapIntervalMs = 500;
constexpr int kPortZeroAttempts = 20;  // for a free port that is free on both IPv4 and IPv6

[[noreturn]] void BindFailure(int error) {
    if (error == EADDRINUSE) throw Error("Could not bind socket. Address and port are already in use.");
    throw Error("Could not bind socket. " + SystemErrorText(error));
}

bool NoIPv6(int error) { return error == EAFNOSUPPORT || error == EADDRNOTAVAIL || error == EPROTONOSUPPORT; }

}  // namespace

FtpServer::FtpServer(ServerEvents& events, ServerOptions options)
    : events_(events),
      options_(options),
      shared_(std::make_unique<SessionShared>(SessionShared{events_, stop_, dataPort_, options_})) {}

FtpServer::~FtpServer() { stop(); }

void FtpServer::start(std::uint16_t port, std::uint16_t dataPort) {
    dataPort_ = dataPort;
    if (active_) return;

    std::vector<UniqueFd> listeners;
    for (int attempt = 0; attempt < kPortZeroAttempts; ++attempt) {
        listeners.clear();
        UniqueFd v4 = OpenListener(SocketAddress::Any(AF_INET, port), kBacklog);
        if (!v4) BindFailure(errno);
        const std::uint16_t chosen = SocketAddress::LocalOf(v4.get()).port();
        listeners.push_back(std::move(v4));
        UniqueFd v6 = OpenListener(SocketAddress::Any(AF_INET6, chosen), kBacklog);
        if (v6) {
            listeners.push_back(std::move(v6));
        } else if (!NoIPv6(errno)) {
            const int error = errno;
            if (port == 0 && error == EADDRINUSE) continue;  // that free IPv4 port is taken on IPv6: another
            BindFailure(error);
        }
        port_ = chosen;
        break;
    }
    if (listeners.empty()) BindFailure(EADDRINUSE);

    stop_.reset();
    listeners_ = std::move(listeners);
    active_ = true;
    acceptor_ = std::thread([this] { acceptLoop(); });
}

void FtpServer::stop() {
    if (!active_) return;
    stop_.raise();
    if (acceptor_.joinable()) acceptor_.join();
    std::list<Connection> ending;
    {
        std::lock_guard lock(connectionsMutex_);
        ending.swap(connections_);
    }
    for (auto& connection : ending)
        if (connection.thread.joinable()) connection.thread.join();
    listeners_.clear();
    active_ = false;
}

std::size_t FtpServer::connectionCount() const {
    std::lock_guard lock(connectionsMutex_);
    std::size_t count = 0;
    for (const auto& connection : connections_) count += connection.finished ? 0 : 1;
    return count;
}

void FtpServer::reapFinished() {
    std::list<Connection> done;
    {
        std::lock_guard lock(connectionsMutex_);
        for (auto it = connections_.begin(); it != connections_.end();) {
            auto next = std::next(it);
            if (it->finished) done.splice(done.end(), connections_, it);
            it = next;
        }
    }
    for (auto& connection : done) connection.thread.join();
}

void FtpServer::acceptLoop() {
    std::vector<pollfd> polls;
    polls.push_back({stop_.fd(), POLLIN, 0});
    for (const auto& listener : listeners_) polls.push_back({listener.get(), POLLIN, 0});

    while (!stop_.raised()) {
        const int n = ::poll(polls.data(), polls.size(), kReapIntervalMs);
        reapFinished();
        if (n <= 0 || polls[0].revents) continue;
        for (std::size_t i = 1; i < polls.size(); ++i) {
            if (!polls[i].revents) continue;
            UniqueFd client(::accept4(polls[i].fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (!client) {
                // Out of descriptors: give the running connections a moment instead of spinning.
                if (errno == EMFILE || errno == ENFILE) ::poll(nullptr, 0, 50);
                continue;
            }
            // Replies are small and often come in pairs (150, then 226): send each at once.
            const int one = 1;
            ::setsockopt(client.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            std::lock_guard lock(connectionsMutex_);
            auto& connection = connections_.emplace_back();
            try {
                connection.thread = std::thread([this, &connection, fd = std::move(client)]() mutable {
                    // A client that vanishes mid-transfer must fail the write, not end the process
                    // (sendfile has no MSG_NOSIGNAL); a blocked SIGPIPE dies with this thread.
                    sigset_t pipe;
                    sigemptyset(&pipe);
                    sigaddset(&pipe, SIGPIPE);
                    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
                    try {
                        Session session(std::move(fd), *shared_);
                        session.run();
                    } catch (...) {
                        // A connection that fails ends alone; the server goes on.
                    }
                    connection.finished = true;
                });
            } catch (const std::system_error&) {
                connections_.pop_back();  // no thread to be had: the client is turned away
            }
        }
    }
}

}  // namespace quorvel::ftpserver
