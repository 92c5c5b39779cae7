// quorvel-cli: the window's operations without a window, for headless hosts and scripts.
#include <array>
#include <exception>
#include <iostream>
#include <string_view>

#include "cli/Commands.h"

namespace {

using quorvel::cli::Args;

struct Command {
    std::string_view name;
    int (*run)(const Args&);
    std::string_view usage;
};

constexpr std::array kCommands{
    Command{"scan", quorvel::cli::ScanCommand, "scan GAME_FOLDER [--rehash]"},
    Command{"pack", quorvel::cli::PackCommand, "pack GAME_FOLDER UPLOAD_FOLDER [--all] [--keep-unchanged]"},
    Command{"serve", quorvel::cli::ServeCommand,
            "serve UPLOAD_FOLDER [--port N] [--login NAME] [--password-file FILE]"},
    Command{"sync", quorvel::cli::SyncCommand,
            "sync HOST --download DIR --extract DIR [--port N] [--login NAME] [--password-file FILE]"},
};

int Usage(std::string_view problem) {
    if (!problem.empty()) std::cerr << problem << "\n";
    std::cerr << "usage:\n";
    for (const auto& c : kCommands) std::cerr << "  quorvel-cli " << c.usage << "\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage("");
    std::string_view name = argv[1];
    for (const auto& command : kCommands) {
        if (command.name != name) continue;
        Args args(argv + 2, argv + argc);
        try {
            return command.run(args);
        } catch (const quorvel::cli::UsageError& e) {
            return Usage(e.text);
        } catch (const std::exception& e) {
            std::cerr << e.what() << std::endl;
            return 1;
        }
    }
    return Usage("unknown command: " + std::string(name));
}
