/*
 * Parses control-connection replies and the numbers carried in a few of them. ReplyAssembler turns
 * lines into a Reply. The first line must begin with three digits followed by nothing, a blank or
 * a dash. A dash opens a multi-line reply, which ends at a line starting with the same code and a
 * blank. The free functions format a PORT argument and pull a port or a size out of reply text,
 * returning nothing instead of throwing when the text does not fit.
 */
#include "ftp/client/Reply.h"

#include "ftp/net/SocketHeaders.h"

#include <algorithm>
#include <charconv>

namespace quorvel::ftpclient {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A separator is required after the digits, so "2000 text" is not taken as code 200.
bool StartsWithCode(std::string_view line) {
    return line.size() >= 3 && IsDigit(line[0]) && IsDigit(line[1]) && IsDigit(line[2]) &&
           (line.size() == 3 || line[3] == ' ' || line[3] == '-');
}

std::string_view AfterCode(std::string_view line) {
    // A bare "220" or "220 " yields an empty text instead of reading past the end.
    if (StartsWithCode(line)) return line.size() > 4 ? line.substr(4) : std::string_view{};
    return line;
}

std::string_view Trim(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// The whole text must be a number in range of T, so "12a", "" and an overflowing value all give
// nothing. One leading plus is accepted because from_chars rejects it.
template <typename T>
std::optional<T> WholeNumber(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // Without this check, "+-5" would parse as -5 for a signed type.
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    T value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

// Only the first line's text is returned; message() keeps every line.
std::string Reply::text() const { return lines.empty() ? std::string() : std::string(AfterCode(lines.front())); }

std::string Reply::message() const {
    std::string out;
    for (const auto& line : lines) {
        if (!out.empty()) out += '\n';
        out += AfterCode(line);
    }
    return out;
}

bool Reply::is(std::initializer_list<int> codes) const {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

bool ReplyAssembler::add(std::string line) {
    if (reply_.lines.empty()) {
        if (!StartsWithCode(line)) throw Error("Invalid reply from the host: " + line.substr(0, 80));
        // StartsWithCode has checked the digits, so "331 Password required" gives 3*100 + 3*10 + 1
        // = 331.
        reply_.code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
        multiLine_ = line.size() > 3 && line[3] == '-';
        reply_.lines.push_back(std::move(line));
        return !multiLine_;
    }
    // Caps a multi-line reply at kMaxLines lines, so a host that never sends the closing line
    // cannot grow memory without bound.
    if (reply_.lines.size() >= kMaxLines) throw Error("The host's reply is too long.");
    // Only the opening code followed by a blank or the line's end closes the reply. Lines such as
    // "211-x" or " UTF8" stay in the body, so a reply opened by "211-Features" ends at "211 End".
    bool last = line.size() >= 3 && line.compare(0, 3, reply_.lines.front(), 0, 3) == 0 &&
                (line.size() == 3 || line[3] == ' ');
    reply_.lines.push_back(std::move(line));
    return last;
}

// Resetting reply_ and multiLine_ readies the assembler for another reply.
Reply ReplyAssembler::take() {
    Reply out = std::move(reply_);
    reply_ = Reply{};
    multiLine_ = false;
    return out;
}

std::string PortArgument(const sockaddr_in& address) {
    // The address is put into host order first, so the shifts give its bytes most significant
    // first. Port 1025 becomes "4,1", since 4*256 + 1 = 1025.
    std::uint32_t ip = ntohl(address.sin_addr.s_addr);
    std::uint16_t port = ntohs(address.sin_port);
    return std::to_string(ip >> 24) + "," + std::to_string((ip >> 16) & 255) + "," +
           std::to_string((ip >> 8) & 255) + "," + std::to_string(ip & 255) + "," +
           std::to_string(port >> 8) + "," + std::to_string(port & 255);
}

std::optional<std::uint16_t> ParseEpsvPort(std::string_view text) {
    // "(<d><d><d>port<d>)" where <d> is any one delimiter character.
    auto open = text.find('(');
    // At least four characters must follow the parenthesis, so that rest[0] to rest[2] can be
    // read. For "(|||6446|)", d is '|'.
    if (open == std::string_view::npos || open + 4 >= text.size()) return std::nullopt;
    std::string_view rest = text.substr(open + 1);
    char d = rest[0];
    if (rest[1] != d || rest[2] != d) return std::nullopt;
    rest.remove_prefix(3);
    auto end = rest.find(d);
    // The port must be followed by the delimiter and then ')', so "(|||6446|" gives nothing.
    if (end == std::string_view::npos || end + 1 >= rest.size() || rest[end + 1] != ')') return std::nullopt;
    // An empty port, as in "(||||)", gives nothing, as do 0 and values over 65535.
    auto port = WholeNumber<unsigned>(rest.substr(0, end));
    if (!port || *port == 0 || *port > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(*port);
}

std::optional<std::uint16_t> ParsePasvPort(std::string_view text) {
    // Six numbers separated by commas, starting at the first digit (the parenthesis is optional).
    auto start = std::find_if(text.begin(), text.end(), IsDigit);
    std::string_view rest = text.substr(static_cast<std::size_t>(start - text.begin()));
    unsigned numbers[6] = {};
    for (int i = 0; i < 6; ++i) {
        std::size_t length = 0;
        while (length < rest.size() && IsDigit(rest[length])) ++length;
        // An empty field, where no digit stands in a number's place or the text holds no digit at
        // all, gives nothing, as does any value over 255.
        auto value = WholeNumber<unsigned>(rest.substr(0, length));
        if (!value || *value > 255) return std::nullopt;
        numbers[i] = *value;
        rest.remove_prefix(length);
        if (i < 5) {
            if (rest.empty() || rest.front() != ',') return std::nullopt;
            rest.remove_prefix(1);
        }
    }
    // Only p1 and p2 form the port; the four address numbers are checked but dropped. For example,
    // 4,1 gives 4*256 + 1 = 1025.
    unsigned port = numbers[4] * 256 + numbers[5];
    if (port == 0) return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

std::optional<std::int64_t> ParseSizeText(std::string_view text) {
    // Trimming first keeps trailing blanks or line breaks from spoiling the number. Only the first
    // blank splits the text: "x 1024" gives 1024, but "a b 5" leaves "b 5", which gives nothing.
    text = Trim(text);
    auto blank = text.find(' ');
    if (blank != std::string_view::npos) text.remove_prefix(blank + 1);
    return WholeNumber<std::int64_t>(text);
}

}  // namespace quorvel::ftpclient
