/*
 * Parses PORT and EPRT targets and keeps one client's pending data-connection setup: an active
 * target address or an open passive listener, never both, since setActive and listenPassive each
 * clear first. open then connects to the target or accepts on the listener, and clears the setup
 * whatever the outcome, so each setup serves exactly one transfer.
 */
#include "ftp/server/DataChannel.h"

#include <cerrno>
#include <charconv>
#include <string>
#include <vector>

namespace quorvel::ftpserver {

namespace {

bool ParseNumber(std::string_view text, unsigned& value, unsigned maximum) {
    if (text.empty()) return false;
    // For an unsigned type from_chars takes no sign and no blanks, so "-1", "+1" or " 5" fail; the
    // whole text must be digits and the value at most `maximum`.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() && value <= maximum;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        const auto at = text.find(separator);
        // Empty parts are kept: "a,,b" gives "a", "", "b", "a," gives "a", "", and an empty text
        // gives one empty part.
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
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
        // Blanks around each number are allowed, so "10, 0, 0, 1, 19, 137" parses.
        if (!ParseNumber(part, n[i], 255)) return std::nullopt;
    }
    const std::string host = std::to_string(n[0]) + "." + std::to_string(n[1]) + "." + std::to_string(n[2]) + "." +
                             std::to_string(n[3]);
    SocketAddress target;
    // p1 is the high byte: "10,0,0,1,19,137" gives port 19*256+137 = 5001, and the largest,
    // 255*256+255, still fits 16 bits.
    if (!SocketAddress::Parse(AF_INET, host, static_cast<std::uint16_t>(n[4] * 256 + n[5]), target))
        return std::nullopt;
    return target;
}

EprtParse ParseEprtArgument(std::string_view argument, SocketAddress& target) {
    // The text needs at least the delimiter and one more character, and the delimiter may be any
    // printable non-blank ASCII character, 33 to 126.
    if (argument.size() < 2) return EprtParse::Syntax;
    const char delimiter = argument.front();
    if (delimiter < 33 || delimiter > 126) return EprtParse::Syntax;
    const auto parts = Split(argument.substr(1), delimiter);
    // "|1|host|port|" splits into protocol, host, port and the empty text after the last delimiter.
    if (parts.size() != 4 || !parts[3].empty()) return EprtParse::Syntax;
    unsigned protocol = 0, port = 0;
    // Numbers up to 1000 other than 1 and 2 give UnknownProtocol, while larger numbers or text
    // that is no number give Syntax.
    if (!ParseNumber(parts[0], protocol, 1000)) return EprtParse::Syntax;
    if (protocol != 1 && protocol != 2) return EprtParse::UnknownProtocol;
    if (!ParseNumber(parts[2], port, 65535)) return EprtParse::Syntax;
    // Protocol 1 is read as IPv4 and 2 as IPv6; a host that Parse refuses for that family is
    // reported as Syntax.
    if (!SocketAddress::Parse(protocol == 1 ? AF_INET : AF_INET6, std::string(parts[1]),
                              static_cast<std::uint16_t>(port), target))
        return EprtParse::Syntax;
    return EprtParse::Ok;
}

void DataChannel::clear() {
    active_.reset();
    net::ErrorCode ignored;
    // The error is ignored so that clearing a channel whose acceptor is not open is harmless;
    // afterwards ready() is false.
    passive_.close(ignored);
}

void DataChannel::setActive(const SocketAddress& target) {
    clear();
    active_ = target;
}

bool DataChannel::listenPassive(const SocketAddress& controlLocal, SocketAddress& listening) {
    clear();
    net::Tcp::endpoint address = controlLocal.endpoint();
    // Port 0 lets the system choose a free port on the same address the client reached the control
    // connection on.
    address.port(0);
    net::ErrorCode error;
    passive_.open(address.protocol(), error);
    if (!error) passive_.bind(address, error);
    // A backlog of one, since one transfer needs one connection.
    if (!error) passive_.listen(1, error);
    // local_endpoint reports the port the system chose, which is the one the PASV or EPSV reply
    // must name.
    if (!error) listening = SocketAddress::From(passive_.local_endpoint(error));
    // Any failed step closes the acceptor again, so a failed setup leaves the channel not ready.
    if (error) clear();
    return !error;
}

net::Task<DataChannel::Outcome> DataChannel::open(const SocketAddress& controlLocal,
                                                  const SocketAddress& clientAddress, std::uint16_t dataPort,
                                                  net::Milliseconds timeout, net::Tcp::socket& connection) {
    Outcome outcome = Outcome::Failed;
    // An active target takes precedence; with neither set the outcome stays Failed.
    if (active_)
        outcome = co_await connectActive(controlLocal, dataPort, timeout, connection);
    else if (passive_.is_open())
        outcome = co_await acceptPassive(clientAddress, timeout, connection);
    // Cleared on every outcome, so the next transfer needs a new PORT, EPRT, PASV or EPSV.
    clear();
    co_return outcome;
}

net::Task<DataChannel::Outcome> DataChannel::connectActive(const SocketAddress& controlLocal, std::uint16_t dataPort,
                                                           net::Milliseconds timeout, net::Tcp::socket& connection) {
    // The data port first; when it is taken (or not ours to bind), any free port instead.
    const std::uint16_t sources[] = {dataPort, 0};
    const net::Tcp::endpoint target = active_->endpoint();
    // With dataPort 0 only the second source, any free port, is tried; otherwise dataPort comes
    // first, then 0.
    for (std::size_t i = dataPort == 0 ? 1 : 0; i < 2; ++i) {
        net::Tcp::endpoint source = controlLocal.endpoint();
        source.port(sources[i]);
        net::Tcp::socket socket(connection.get_executor());
        net::ErrorCode error;
        socket.open(source.protocol(), error);
        // reuse_address lets the fixed data port be bound again while earlier connections from it
        // are still winding down.
        if (!error) socket.set_option(net::Tcp::socket::reuse_address(true), error);
        if (!error) socket.bind(source, error);
        // A failed open, option or bind, such as no right to bind the data port, moves on to the
        // next source; when none remains the result is Failed.
        if (error) continue;
        error = co_await net::Connect(socket, target, timeout);
        if (!error) {
            // Only a connected socket replaces `connection`; on any failure it is left untouched.
            connection = std::move(socket);
            co_return Outcome::Connected;
        }
        // Only a clash over the source address moves on to the next source; any other connect
        // error fails at once.
        if (error != asio::error::address_in_use && error.value() != EADDRNOTAVAIL) co_return Outcome::Failed;
    }
    co_return Outcome::Failed;
}

net::Task<DataChannel::Outcome> DataChannel::acceptPassive(const SocketAddress& clientAddress,
                                                           net::Milliseconds timeout, net::Tcp::socket& connection) {
    net::Tcp::socket socket(connection.get_executor());
    const net::Wait accepted = co_await net::Accept(passive_, socket, timeout);
    // Any result of Accept other than Done counts as Failed.
    if (accepted != net::Wait::Done) co_return Outcome::Failed;
    net::ErrorCode error;
    const auto peer = socket.remote_endpoint(error);
    // Only the host is compared, not the port, so the client may connect from any port; a peer
    // address that cannot be read counts as WrongAddress too.
    if (error || !SocketAddress::From(peer).sameHost(clientAddress)) co_return Outcome::WrongAddress;
    connection = std::move(socket);
    co_return Outcome::Connected;
}

}  // namespace quorvel::ftpserver
