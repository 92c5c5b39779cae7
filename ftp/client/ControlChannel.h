#pragma once
// The control connection: commands out, replies in, every reply awaited at most a set time.
#include <string>
#include <string_view>

#include "ftp/client/Reply.h"
#include "ftp/client/Socket.h"

namespace quorvel::ftpclient {

class ControlChannel {
public:
    static constexpr std::size_t kMaxLineBytes = 64 * 1024;

    ControlChannel() = default;
    explicit ControlChannel(Socket socket) : socket_(std::move(socket)) {}

    bool open() const { return socket_.valid(); }
    const Socket& socket() const { return socket_; }
    void close();

    // Sends `line` and CRLF. A command must not carry line breaks or NULs of its own, so a
    // name can never smuggle a second command in.
    void send(std::string_view line);
    // The next complete reply. Throws Error when none arrives within `timeout` (the
    // connection stays open) or when the host has closed the connection (then it is closed).
    Reply read(Milliseconds timeout);
    // True when reply bytes are already waiting in the buffer.
    bool buffered() const { return !buffer_.empty(); }

private:
    bool readLine(std::string& line, Clock::time_point deadline);

    Socket socket_;
    std::string buffer_;
};

}  // namespace quorvel::ftpclient
