#pragma once
// The data connection of one client: set up by PORT, EPRT (the server connects to the client)
// or PASV, EPSV (the client connects to the server), then opened by the transfer that uses it.
#include <cstdint>
#include <optional>
#include <string_view>

#include "ftp/net/AsyncOps.h"
#include "ftp/net/SocketAddress.h"

namespace quorvel::ftpserver {

using net::SocketAddress;

// The target of PORT "h1,h2,h3,h4,p1,p2" or EPRT "|1|host|port|" / "|2|host|port|".
std::optional<SocketAddress> ParsePortArgument(std::string_view argument);
enum class EprtParse { Ok, Syntax, UnknownProtocol };
EprtParse ParseEprtArgument(std::string_view argument, SocketAddress& target);
// Ports 1 to 1024 are never the target of an active data connection.
inline bool IsReservedPort(std::uint16_t port) { return port >= 1 && port <= 1024; }

class DataChannel {
public:
    enum class Outcome { Connected, Failed, WrongAddress };

    explicit DataChannel(const asio::any_io_executor& executor) : passive_(executor) {}

    bool ready() const { return active_.has_value() || passive_.is_open(); }
    bool active() const { return active_.has_value(); }
    void clear();
    void setActive(const SocketAddress& target);
    // Listens on the control connection's local address, on a free port; false on failure.
    bool listenPassive(const SocketAddress& controlLocal, SocketAddress& listening);

    // Connects to the client (source port `dataPort` when it can be had, otherwise any) or
    // accepts the client's connection, which must come from `clientAddress`. The setup is used up.
    net::Task<Outcome> open(const SocketAddress& controlLocal, const SocketAddress& clientAddress,
                            std::uint16_t dataPort, net::Milliseconds timeout, net::Tcp::socket& connection);

private:
    net::Task<Outcome> connectActive(const SocketAddress& controlLocal, std::uint16_t dataPort,
                                     net::Milliseconds timeout, net::Tcp::socket& connection);
    net::Task<Outcome> acceptPassive(const SocketAddress& clientAddress, net::Milliseconds timeout,
                                     net::Tcp::socket& connection);

    std::optional<SocketAddress> active_;
    net::Tcp::acceptor passive_;
};

}  // namespace quorvel::ftpserver
