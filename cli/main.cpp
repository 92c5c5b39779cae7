// quorvel-cli: the window's operations without a window, for headless hosts and scripts.
#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "cli/Commands.h"
#include "cli/Help.h"
#include "util/FsPath.h"
#include "util/Processes.h"

namespace {

using quorvel::cli::Args;
using quorvel::cli::kProgram;

struct Command {
    std::string_view name;
    int (*run)(const Args&);
};

constexpr std::array kCommands{
    Command{"scan", quorvel::cli::ScanCommand},
    Command{"pack", quorvel::cli::PackCommand},
    Command{"serve", quorvel::cli::ServeCommand},
    Command{"sync", quorvel::cli::SyncCommand},
};

// A wrong command line: the problem in one sentence, the usage that --help starts with, exit status 2.
int Usage(std::string_view problem, const quorvel::cli::CommandHelp* command = nullptr) {
    const std::string who = std::string(kProgram) + (command ? " " + std::string(command->name) : "");
    if (!problem.empty()) std::cerr << who << ": " << problem << "\n";
    std::cerr << "usage:";
    if (command) {
        std::cerr << " " << UsageLine(*command) << "\n";
    } else {
        std::cerr << "\n";
        for (const auto& c : quorvel::cli::Commands()) std::cerr << "  " << UsageLine(c) << "\n";
    }
    std::cerr << "Try '" << who << " --help' for more information.\n";
    return 2;
}

bool Holds(const Args& args, std::string_view word) { return std::find(args.begin(), args.end(), word) != args.end(); }

int Version() {
    std::cout << kProgram << " " << quorvel::cli::Version() << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const Args all = quorvel::ProgramArguments(argc, argv);
    if (all.empty()) return Usage("");
    const std::string_view name = all.front();
    if (name == "--help" || name == "-h" || name == "help") {
        std::cout << quorvel::cli::ProgramHelpText();
        return 0;
    }
    if (name == "--version") return Version();

    const auto* help = quorvel::cli::FindCommand(name);
    const auto command = std::find_if(kCommands.begin(), kCommands.end(), [&](const Command& c) { return c.name == name; });
    if (!help || command == kCommands.end()) return Usage("unknown command " + std::string(name));

    const Args args(all.begin() + 1, all.end());
    if (Holds(args, "--help") || Holds(args, "-h")) {
        std::cout << CommandHelpText(*help);
        return 0;
    }
    if (Holds(args, "--version")) return Version();
    try {
        return command->run(args);
    } catch (const quorvel::cli::UsageError& e) {
        return Usage(e.text, help);
    } catch (const std::filesystem::filesystem_error& e) {
        // The library's own text names its function; the path and the system's reason say enough.
        std::cerr << "\"" << quorvel::Utf8Of(e.path1()) << "\": " << e.code().message() << std::endl;
        return 1;
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
}
