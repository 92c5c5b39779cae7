#pragma once
// The control connection: commands out, replies in, every send and every reply bounded in time.
#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "ftp/client/Reply.h"
#include "ftp/net/SyncSocket.h"

namespace quorvel::ftpclient {

using net::Clock;
using net::Milliseconds;

class ControlChannel {
public:
    static constexpr std::size_t kMaxLineBytes = 64 * 1024;

    ControlChannel() = default;
    ControlChannel(net::SyncSocket socket, Milliseconds sendTimeout)
        : socket_(std::make_unique<net::SyncSocket>(std::move(socket))), sendTimeout_(sendTimeout) {}

    bool open() const { return socket_ && socket_->valid(); }
    net::SyncSocket& socket() { return *socket_; }
    void close();

    // Sends `line` and CRLF. A command must not carry line breaks or NULs of its own, so a
    // name can never smuggle a second command in.
    void send(std::string_view line);
    // The next complete reply. Throws Error when none arrives within `timeout` (the
    // connection stays open) or when the host has closed the connection (then it is closed).
    // Once `interrupt` is set the wait ends within a moment with FtpError (Cancelled); the
    // connection stays open, so the caller can still say ABOR and QUIT.
    Reply read(Milliseconds timeout, const std::atomic<bool>* interrupt = nullptr);
    // True when reply bytes are already waiting in the buffer.
    bool buffered() const { return !buffer_.empty(); }

private:
    bool readLine(std::string& line, Clock::time_point deadline, const std::atomic<bool>* interrupt);

    std::unique_ptr<net::SyncSocket> socket_;
    Milliseconds sendTimeout_{60'000};
    std::string buffer_;
};

}  // namespace quorvel::ftpclient
