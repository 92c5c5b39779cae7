/*
 * Splits a command's words into plain words, flags and option values, and checks each value
 * against the kind the help tables give for that option's name. ParseArguments looks each "--"
 * word up in the option list the command passes. CheckValue looks the same name up with
 * FindOption, so the help tables decide what a valid value is. ReadPasswordFile returns only the
 * first line of its file, without a trailing carriage return.
 */
#include "cli/Arguments.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "cli/Help.h"
#include "util/Errors.h"
#include "util/FsPath.h"

namespace quorvel::cli {

namespace {

// Throws UsageError when `value` cannot be what the option's help says it is.
void CheckValue(const std::string& option, const std::string& value) {
    const OptionHelp* help = FindOption(option);
    // An option no help table names is checked as Text, so any value passes.
    switch (help ? help->kind : ValueKind::Text) {
        case ValueKind::Flag:
        case ValueKind::Text:
            return;
        case ValueKind::Port: {
            // The five-digit limit keeps std::stoi from overflowing: "65536" passes the digit test
            // and then fails the range check, "000021" fails on size, and "00021" is taken as port
            // 21.
            const bool digits = !value.empty() && value.size() <= 5 &&
                                value.find_first_not_of("0123456789") == std::string::npos;
            if (!digits || std::stoi(value) > 65535)
                throw UsageError{option + " needs a port number from 0 to 65535, not '" + value + "'"};
            return;
        }
        case ValueKind::Count:
            // Nine digits at most, so the largest value, 999999999, still fits in a 32-bit integer
            // when it is converted later.
            if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos)
                throw UsageError{option + " needs a whole number, not '" + value + "'"};
            return;
        case ValueKind::Folder: {
            if (value.empty()) throw UsageError{option + " needs a folder name, not an empty text"};
            std::error_code error;
            // A name that does not exist yet passes, because the command may create it; only an
            // existing non-folder is refused.
            if (std::filesystem::exists(FsPath(value), error) && !std::filesystem::is_directory(FsPath(value), error))
                throw UsageError{option + " needs a folder, and \"" + value + "\" is not one"};
            return;
        }
        case ValueKind::File:
            if (value.empty()) throw UsageError{option + " needs a file name, not an empty text"};
            return;
    }
}

}  // namespace

std::string Arguments::value(std::string_view name, std::string fallback) const {
    const auto it = values.find(name);
    // A value given as empty text is returned as it is, not replaced by the fallback.
    return it == values.end() ? fallback : it->second;
}

Arguments ParseArguments(const Args& args, std::initializer_list<Option> options) {
    Arguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        // Every word without a leading "--" is a plain word, "-x" and a lone "-" included.
        if (!word.starts_with("--")) {
            parsed.words.push_back(word);
            continue;
        }
        const auto option = std::find_if(options.begin(), options.end(),
                                         [&](const Option& o) { return o.name == word; });
        if (option == options.end()) throw UsageError{"unknown option " + word};
        if (!option->takesValue) {
            // A flag given twice is stored once.
            parsed.flags.insert(word);
            continue;
        }
        if (i + 1 >= args.size()) {
            const OptionHelp* help = FindOption(word);
            // For example, a trailing "--port" gives "--port needs a value: --port N".
            throw UsageError{word + " needs a value" + (help ? ": " + word + " " + std::string(help->value) : "")};
        }
        CheckValue(word, args[i + 1]);
        // The next word is always taken as the value, even one starting with "--": "--login --all"
        // sets the login to "--all". A repeated option keeps its last value.
        parsed.values[word] = args[++i];
    }
    return parsed;
}

std::string ReadPasswordFile(const std::string& file) {
    std::error_code error;
    // The error_code overload keeps a path that cannot be inspected from throwing; it then counts
    // as not a folder.
    if (std::filesystem::is_directory(FsPath(file), error))
        throw UsageError{"--password-file needs a file, and \"" + file + "\" is a folder"};
    std::ifstream in(FsPath(file), std::ios::binary);
    if (!in) throw UsageError{"--password-file: " + FileOpenErrorMessage(file, LastCRuntimeError())};
    std::string line;
    // An empty file yields an empty password.
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace quorvel::cli
