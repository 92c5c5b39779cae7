/*
 * Produces the exact bytes of replies on the control connection. Every line ends in CRLF and
 * passes through CleanReplyLine, so text taken from file names or handler messages can never split
 * one reply line into two.
 */
#include "ftp/server/Replies.h"

namespace quorvel::ftpserver {

namespace {

std::string Code(ReplyCode code) { return std::to_string(static_cast<int>(code)); }

// Splits at each LF and keeps what follows the last one. So "a\nb" gives two lines, "a\n" gives
// "a" and an empty line, and an empty message gives one empty line. CR bytes stay in and are
// blanked later by CleanReplyLine.
std::vector<std::string> SplitLines(std::string_view message) {
    std::vector<std::string> lines;
    while (true) {
        const auto lf = message.find('\n');
        lines.emplace_back(message.substr(0, lf));
        if (lf == std::string_view::npos) break;
        message.remove_prefix(lf + 1);
    }
    return lines;
}

}  // namespace

std::string CleanReplyLine(std::string_view line) {
    std::string out(line);
    for (char& c : out)
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    return out;
}

std::string FormatReply(ReplyCode code, std::string_view message) { return FormatReply(code, SplitLines(message)); }

std::string FormatReply(ReplyCode code, const std::vector<std::string>& lines) {
    const std::string number = Code(code);
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += number;
        // Only the last line gets a blank after the code; earlier ones get a hyphen. For example,
        // 213 with lines "a" and "b" becomes "213-a" then "213 b".
        out += i + 1 < lines.size() ? '-' : ' ';
        out += CleanReplyLine(lines[i]);
        out += "\r\n";
    }
    // The loop writes nothing for an empty vector, so a bare "code " line is sent; the client
    // still receives a complete reply.
    if (lines.empty()) out = number + " \r\n";
    return out;
}

std::string FormatBlockReply(ReplyCode code, std::string_view first, const std::vector<std::string>& inner,
                             std::string_view last) {
    const std::string number = Code(code);
    // Only the first and last lines carry the code; inner lines are sent cleaned but otherwise as
    // given, so callers add any indentation themselves.
    std::string out = number + "-" + CleanReplyLine(first) + "\r\n";
    for (const auto& line : inner) out += CleanReplyLine(line) + "\r\n";
    out += number + " " + CleanReplyLine(last) + "\r\n";
    return out;
}

}  // namespace quorvel::ftpserver
