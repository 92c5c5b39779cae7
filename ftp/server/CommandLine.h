#pragma once
// Command lines on the control connection: split into lines (bounded in length, Telnet
// commands removed) and each line into its verb and argument.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace quorvel::ftpserver {

// Longest command line kept; a longer one is answered with an error and dropped.
inline constexpr std::size_t kMaxCommandLine = 4096;

struct Command {
    std::string verb;      // upper-cased
    std::string argument;  // everything after the verb and one blank, exactly as sent
    bool hasArgument = false;
};

Command ParseCommand(std::string_view line);

// Bytes in, whole lines out. Lines end with LF (a CR before it is dropped); a line longer
// than kMaxCommandLine comes out as one over-long mark and its bytes are never kept.
class LineReader {
public:
    struct Line {
        std::string text;
        bool tooLong = false;
    };

    void feed(std::string_view bytes);
    bool hasLine() const { return !ready_.empty(); }
    Line take();

private:
    enum class Telnet { Data, Command, Option };
    void add(char c);

    std::string partial_;
    std::deque<Line> ready_;
    bool discarding_ = false;
    Telnet telnet_ = Telnet::Data;
};

}  // namespace quorvel::ftpserver
