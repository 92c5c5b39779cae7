#pragma once
// A front end for the client's tests, recording the messages it is shown; the client log
// without its timing-dependent figures.
#include <regex>
#include <string>
#include <vector>

#include "util/Frontend.h"

namespace quorvel::test {

class RecordingFrontend : public Frontend {
public:
    struct Message {
        Notice kind;
        std::string text;
        bool operator==(const Message&) const = default;
    };
    void showMessage(Notice kind, const std::string& text) override { messages.push_back({kind, text}); }
    std::vector<Message> messages;
};

inline const std::regex kRateLine(R"(\d+\.\d\d Kb/s)");
inline const std::regex kCountLine(R"(\d+/-?\d+ octets)");

// The lines without the rate line that comes before each block's count line.
inline std::vector<std::string> WithoutRates(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        bool rate = std::regex_match(lines[i], kRateLine) && i + 1 < lines.size() &&
                    std::regex_match(lines[i + 1], kCountLine);
        if (!rate) out.push_back(lines[i]);
    }
    return out;
}

}  // namespace quorvel::test
