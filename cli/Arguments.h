#pragma once
// Command-line words, split into plain words and the options a command takes.
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Commands.h"

namespace quorvel::cli {

struct Option {
    std::string_view name;  // "--port"
    bool takesValue;        // "--port N" rather than a flag such as "--all"
};

struct Arguments {
    std::vector<std::string> words;
    std::map<std::string, std::string, std::less<>> values;
    std::set<std::string, std::less<>> flags;

    std::string value(std::string_view name, std::string fallback) const;
};

// Throws UsageError for an option the command does not take, one without its value, or a value
// that cannot be what the option's help says (a port that is not a number, an empty folder name).
Arguments ParseArguments(const Args& args, std::initializer_list<Option> options);

// The first line of FILE: passwords come from a file so that they never show on a command line.
// A file that cannot be read is a UsageError.
std::string ReadPasswordFile(const std::string& file);

}  // namespace quorvel::cli
