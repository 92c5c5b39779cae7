#include "cli/Arguments.h"

#include <algorithm>
#include <cerrno>
#include <fstream>

#include "util/Errors.h"

namespace quorvel::cli {

std::string Arguments::value(std::string_view name, std::string fallback) const {
    const auto it = values.find(name);
    return it == values.end() ? fallback : it->second;
}

Arguments ParseArguments(const Args& args, std::initializer_list<Option> options) {
    Arguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (!word.starts_with("--")) {
            parsed.words.push_back(word);
            continue;
        }
        const auto option = std::find_if(options.begin(), options.end(),
                                         [&](const Option& o) { return o.name == word; });
        if (option == options.end()) throw UsageError{"unknown option " + word};
        if (!option->takesValue) {
            parsed.flags.insert(word);
            continue;
        }
        if (i + 1 >= args.size()) throw UsageError{word + " needs a value"};
        parsed.values[word] = args[++i];
    }
    return parsed;
}

std::string ReadPasswordFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Error(FileOpenErrorMessage(file, errno));
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace quorvel::cli
