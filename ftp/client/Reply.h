#pragma once
// Replies on the control connection and the few reply texts the client reads numbers from.
#include "ftp/net/SocketHeaders.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ftp/client/FtpError.h"

namespace quorvel::ftpclient {

struct Reply {
    int code = 0;
    std::vector<std::string> lines;  // as received, code included

    // The first line's text after the code and its separator ("Login incorrect.").
    std::string text() const;
    // Every line's text, without the codes, joined by line breaks: what a failure shows.
    std::string message() const;
    bool preliminary() const { return code >= 100 && code < 200; }
    bool positive() const { return code >= 200 && code < 300; }
    bool is(std::initializer_list<int> codes) const;
};

// A reply that the operation cannot accept; its message is the host's text. A 4xx reply is
// transient (the host may accept later), every other one permanent.
class ReplyError : public FtpError {
public:
    explicit ReplyError(const Reply& reply)
        : FtpError(reply.message(), reply.code >= 400 && reply.code < 500 ? FtpFailure::Transient : FtpFailure::Permanent),
          code_(reply.code) {}
    int code() const { return code_; }

private:
    int code_;
};

// Collects the lines of one reply: a single line "xyz text", or "xyz-" lines up to the line
// that begins with the same code and a blank.
class ReplyAssembler {
public:
    static constexpr std::size_t kMaxLines = 10'000;

    // Takes one line (without its line break); true once the reply is complete.
    // Throws Error for a first line that does not begin with a reply code, or an endless reply.
    bool add(std::string line);
    Reply take();

private:
    Reply reply_;
    bool multiLine_ = false;
};

// "h1,h2,h3,h4,p1,p2", as PORT announces an address.
std::string PortArgument(const sockaddr_in& address);
// The port of a 229 reply, "(|||6446|)"; nothing when the text holds none.
std::optional<std::uint16_t> ParseEpsvPort(std::string_view text);
// The port of a 227 reply, "(h1,h2,h3,h4,p1,p2)"; nothing when the text holds none.
std::optional<std::uint16_t> ParsePasvPort(std::string_view text);
// A 213 reply's number: the text trimmed, everything up to its first blank dropped, the rest
// read as a whole number; nothing when it is none.
std::optional<std::int64_t> ParseSizeText(std::string_view text);

}  // namespace quorvel::ftpclient
