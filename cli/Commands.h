#pragma once
// quorvel-cli commands. Each takes the arguments after its name and returns the exit status.
// A command throws quorvel::Error (or std::exception) for a failure: main prints it on
// standard error and exits 1.
#include <string>
#include <vector>

namespace quorvel::cli {

using Args = std::vector<std::string>;

int ScanCommand(const Args& args);   // scan GAME_FOLDER [--rehash]
int PackCommand(const Args& args);   // pack GAME_FOLDER UPLOAD_FOLDER [--all] [--keep-unchanged]
int ServeCommand(const Args& args);  // serve UPLOAD_FOLDER [--port N] [--login NAME] [--password-file FILE]
int SyncCommand(const Args& args);   // sync HOST --download DIR --extract DIR [--port N] [--login NAME] [--password-file FILE]

// Thrown for wrong command-line words; main prints the usage.
struct UsageError {
    std::string text;
};

}  // namespace quorvel::cli
