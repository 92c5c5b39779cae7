/*
 * Turns raw control-connection bytes into command lines. feed strips Telnet IAC sequences with a
 * three-state machine, add assembles the remaining bytes into lines, caps their length and queues
 * them, and take hands them out in arrival order. ParseCommand then splits one line into an
 * upper-cased verb and its argument.
 */
#include "ftp/server/CommandLine.h"

#include <cctype>

namespace quorvel::ftpserver {

namespace {
constexpr unsigned char kIac = 255, kFirstOptionVerb = 251;  // WILL, WONT, DO, DONT carry an option byte
}

Command ParseCommand(std::string_view line) {
    Command command;
    // Only the first blank separates: "STOR a b" gives verb STOR and argument "a b", and "NOOP "
    // gives an empty argument with hasArgument true.
    const auto blank = line.find(' ');
    const std::string_view verb = line.substr(0, blank);
    command.verb.reserve(verb.size());
    // Each byte goes through unsigned char because toupper is undefined for negative values other
    // than EOF.
    for (char c : verb) command.verb.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    if (blank != std::string_view::npos) {
        command.hasArgument = true;
        command.argument = std::string(line.substr(blank + 1));
    }
    return command;
}

void LineReader::feed(std::string_view bytes) {
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (telnet_) {
            case Telnet::Data:
                if (byte == kIac)
                    telnet_ = Telnet::Command;
                else
                    add(c);
                break;
            case Telnet::Command:
                // IAC IAC is a data byte 255; interrupt, sync mark and the like are dropped.
                if (byte == kIac)
                    add(c);
                // Bytes 251 to 254 (WILL, WONT, DO, DONT) are followed by an option byte, which
                // the Option state then skips; any other command byte ends the sequence here.
                telnet_ = byte >= kFirstOptionVerb && byte != kIac ? Telnet::Option : Telnet::Data;
                break;
            case Telnet::Option:
                telnet_ = Telnet::Data;
                break;
        }
    }
}

void LineReader::add(char c) {
    if (c == '\n') {
        if (discarding_) {
            discarding_ = false;
            return;
        }
        // A CR is dropped only directly before the LF, so "LIST\r\n" gives "LIST"; a CR elsewhere
        // stays in the line.
        if (!partial_.empty() && partial_.back() == '\r') partial_.pop_back();
        ready_.push_back({std::move(partial_), false});
        partial_.clear();
        return;
    }
    if (discarding_) return;
    // Once the line holds kMaxCommandLine bytes, the next byte that is not LF queues the over-long
    // mark at once, and every byte up to the next LF is skipped.
    if (partial_.size() >= kMaxCommandLine) {
        partial_.clear();
        partial_.shrink_to_fit();
        discarding_ = true;
        ready_.push_back({{}, true});
        return;
    }
    partial_.push_back(c);
}

LineReader::Line LineReader::take() {
    // Callers must check hasLine first, because front on an empty deque is undefined.
    Line line = std::move(ready_.front());
    ready_.pop_front();
    return line;
}

}  // namespace quorvel::ftpserver
