/*
 * Sends commands and reads replies on the control connection, cutting the byte stream into lines
 * in buffer_ and handing each line to a ReplyAssembler until a reply is complete. When an
 * interrupt flag is given, reads wait in slices of at most 100 ms so that a cancel is noticed
 * promptly. A timeout leaves the connection open. A failed write or read, an over-long line, a
 * closed connection or a malformed reply closes the socket, because the stream can no longer be
 * kept in step.
 */
#include "ftp/client/ControlChannel.h"

#include <algorithm>

#include "util/Errors.h"

namespace quorvel::ftpclient {

namespace {

// How often a wait looks whether it was interrupted.
constexpr Milliseconds kInterruptPoll{100};

}  // namespace

void ControlChannel::close() {
    if (socket_) socket_->close();
    // Dropping the buffered bytes leaves no partial reply behind and keeps buffered() false once
    // closed.
    buffer_.clear();
}

void ControlChannel::send(std::string_view line) {
    if (!open()) throw Error("Not connected.");
    // The three-character view includes the NUL; a plain "\r\n\0" literal would end at the NUL and
    // let embedded NULs through.
    if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        throw FtpError("A command may not hold line breaks.", FtpFailure::Permanent);
    std::string out(line);
    out += "\r\n";
    try {
        socket_->writeAll(out, Clock::now() + sendTimeout_);
    } catch (const Error&) {
        close();
        throw;
    }
}

bool ControlChannel::readLine(std::string& line, Clock::time_point deadline, const std::atomic<bool>* interrupt) {
    for (;;) {
        auto end = buffer_.find('\n');
        if (end != std::string::npos) {
            line.assign(buffer_, 0, end);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Erasing only through the newline keeps any bytes after it, which may already begin
            // the next line.
            buffer_.erase(0, end + 1);
            return true;
        }
        // This is checked only while no newline is buffered, so a line may reach about
        // kMaxLineBytes plus one 4096-byte chunk before it fails.
        if (buffer_.size() > kMaxLineBytes) {
            close();
            throw Error("The host sent an over-long reply line.");
        }
        char chunk[4096];
        std::optional<std::size_t> n;
        // With an interrupt flag, each read waits at most 100 ms, so a 60 s deadline becomes some
        // 600 slices, each followed by a look at the flag.
        const auto sliceEnd = interrupt ? std::min(deadline, Clock::now() + kInterruptPoll) : deadline;
        try {
            n = socket_->readSome(chunk, sizeof chunk, sliceEnd);
        } catch (const Error&) {
            close();
            throw;
        }
        // No bytes came within the slice. Cancel is checked before the deadline, and neither case
        // closes the connection, so ABOR and QUIT can still be sent.
        if (!n) {
            if (interrupt && *interrupt) throw FtpError("The transfer was cancelled.", FtpFailure::Cancelled);
            if (Clock::now() >= deadline) return false;
            continue;
        }
        // Zero bytes read means the host shut its side of the connection.
        if (*n == 0) {
            close();
            throw Error("The host closed the connection.");
        }
        buffer_.append(chunk, *n);
    }
}

Reply ControlChannel::read(Milliseconds timeout, const std::atomic<bool>* interrupt) {
    if (!open()) throw Error("Not connected.");
    auto deadline = Clock::now() + timeout;
    ReplyAssembler assembler;
    std::string line;
    for (;;) {
        // A timeout throws here without closing, unlike the failures inside readLine.
        if (!readLine(line, deadline, interrupt)) throw Error("Read timed out.");
        try {
            if (assembler.add(std::move(line))) return assembler.take();
        } catch (const Error&) {
            close();  // out of step with the host: nothing later can be trusted
            throw;
        }
    }
}

}  // namespace quorvel::ftpclient
