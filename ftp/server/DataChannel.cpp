#include "ftp/server/DataChannel.h"

#include <cerrno>
#include <charconv>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <vector>

namespace quorvel::ftpserver {

namespace {

bool ParseNumber(std::string_view text, unsigned& value, unsigned maximum) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() && value <= maximum;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        const auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

// Source port `port` on the control connection's local address, or any port on it when 0.
UniqueFd ConnectingSocket(const SocketAddress& controlLocal, std::uint16_t port) {
    UniqueFd fd(::socket(controlLocal.family(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return fd;
    const int one = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    SocketAddress source = controlLocal;
    source.setPort(port);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&source.storage), source.length) != 0) fd.reset();
    return fd;
}

}  // namespace

std::optional<SocketAddress> ParsePortArgument(std::string_view argument) {
    const auto parts = Split(argument, ',');
    if (parts.size() != 6) return std::nullopt;
    unsigned n[6];
    for (int i = 0; i < 6; ++i) {
        std::string_view part = parts[static_cast<std::size_t>(i)];
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        if (!ParseNumber(part, n[i], 255)) return std::nullopt;
    }
    const std::string host = std::to_string(n[0]) + "." + std::to_string(n[1]) + "." + std::to_string(n[2]) + "." +
                             std::to_string(n[3]);
    SocketAddress target;
    if (!SocketAddress::Parse(AF_INET, host, static_cast<std::uint16_t>(n[4] * 256 + n[5]), target))
        return std::nullopt;
    return target;
}

EprtParse ParseEprtArgument(std::string_view argument, SocketAddress& target) {
    if (argument.size() < 2) return EprtParse::Syntax;
    const char delimiter = argument.front();
    if (delimiter < 33 || delimiter > 126) return EprtParse::Syntax;
    const auto parts = Split(argument.substr(1), delimiter);
    // "|1|host|port|" splits into protocol, host, port and the empty text after the last delimiter.
    if (parts.size() != 4 || !parts[3].empty()) return EprtParse::Syntax;
    unsigned protocol = 0, port = 0;
    if (!ParseNumber(parts[0], protocol, 1000)) return EprtParse::Syntax;
    if (protocol != 1 && protocol != 2) return EprtParse::UnknownProtocol;
    if (!ParseNumber(parts[2], port, 65535)) return EprtParse::Syntax;
    if (!SocketAddress::Parse(protocol == 1 ? AF_INET : AF_INET6, std::string(parts[1]),
                              static_cast<std::uint16_t>(port), target))
        return EprtParse::Syntax;
    return EprtParse::Ok;
}

void DataChannel::clear() {
    active_.reset();
    passive_.reset();
}

void DataChannel::setActive(const SocketAddress& target) {
    clear();
    active_ = target;
}

bool DataChannel::listenPassive(const SocketAddress& controlLocal, SocketAddress& listening) {
    clear();
    SocketAddress address = controlLocal;
    address.setPort(0);
    passive_ = OpenListener(address, 1);
    if (!passive_) return false;
    listening = SocketAddress::LocalOf(passive_.get());
    return true;
}

DataChannel::Outcome DataChannel::open(const SocketAddress& controlLocal, const SocketAddress& clientAddress,
                                       std::uint16_t dataPort, const StopSignal& stop,
                                       std::chrono::milliseconds timeout, UniqueFd& connection) {
    Outcome outcome = Outcome::Failed;
    if (active_)
        outcome = connectActive(controlLocal, dataPort, stop, timeout, connection);
    else if (passive_)
        outcome = acceptPassive(clientAddress, stop, timeout, connection);
    clear();
    return outcome;
}

DataChannel::Outcome DataChannel::connectActive(const SocketAddress& controlLocal, std::uint16_t dataPort,
                                                const StopSignal& stop, std::chrono::milliseconds timeout,
                                                UniqueFd& connection) {
    // The data port first; when it is taken (or not ours to bind), any free port instead.
    const std::uint16_t sources[] = {dataPort, 0};
    for (std::size_t i = dataPort == 0 ? 1 : 0; i < 2; ++i) {
        const std::uint16_t source = sources[i];
        UniqueFd fd = ConnectingSocket(controlLocal, source);
        if (!fd) continue;
        int error = 0;
        if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&active_->storage), active_->length) != 0) {
            error = errno;
            if (error == EINPROGRESS) {
                if (WaitFor(fd.get(), POLLOUT, stop, timeout) != WaitResult::Ready) return Outcome::Failed;
                socklen_t length = sizeof error;
                ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &length);
            }
        }
        if (error == 0) {
            connection = std::move(fd);
            return Outcome::Connected;
        }
        if (error != EADDRINUSE && error != EADDRNOTAVAIL) return Outcome::Failed;
    }
    return Outcome::Failed;
}

DataChannel::Outcome DataChannel::acceptPassive(const SocketAddress& clientAddress, const StopSignal& stop,
                                                std::chrono::milliseconds timeout, UniqueFd& connection) {
    while (true) {
        if (WaitFor(passive_.get(), POLLIN, stop, timeout) != WaitResult::Ready) return Outcome::Failed;
        UniqueFd fd(::accept4(passive_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!fd) {
            if (errno == EAGAIN || errno == EINTR || errno == ECONNABORTED) continue;
            return Outcome::Failed;
        }
        if (!SocketAddress::PeerOf(fd.get()).sameHost(clientAddress)) return Outcome::WrongAddress;
        connection = std::move(fd);
        return Outcome::Connected;
    }
}

}  // namespace quorvel::ftpserver
