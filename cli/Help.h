#pragma once
// Every text that describes quorvel-cli's command line: --help, the usage lines of option errors
// and the manual page are all made from the tables behind these functions.
#include <span>
#include <string>
#include <string_view>

namespace quorvel::cli {

// What an option's value must be; option errors are checked against it.
enum class ValueKind {
    Flag,    // no value
    Text,    // any text, the empty one included
    Port,    // a whole number from 0 to 65535
    Count,   // a whole number from 0 up: seconds, milliseconds or connections
    Folder,  // a folder's name; a folder that does not exist yet may be created by the command
    File,    // the name of a file to read
};

struct OptionHelp {
    std::string_view name;   // "--port"
    std::string_view value;  // "N"; empty for a flag
    ValueKind kind;
    std::string_view text;  // one sentence
    bool required = false;  // shown without brackets in the usage line
};

struct CommandHelp {
    std::string_view name;      // "serve"
    std::string_view operands;  // "UPLOAD_FOLDER"
    std::string_view summary;   // one line
    std::string_view details;   // paragraphs, separated by blank lines
    std::span<const OptionHelp> options;
};

inline constexpr std::string_view kProgram = "quorvel-cli";

std::string_view Version();
std::string_view Tagline();  // what the program does, in a few words
std::string_view ProgramSummary();
std::string_view ExitStatusText();  // what the exit statuses mean, one sentence per status

std::span<const CommandHelp> Commands();
std::span<const OptionHelp> GeneralOptions();  // --help and --version, taken by every command
const CommandHelp* FindCommand(std::string_view name);
// The option of that name in any command (options of the same name mean the same everywhere).
const OptionHelp* FindOption(std::string_view name);

std::string UsageLine(const CommandHelp& command);  // "quorvel-cli serve UPLOAD_FOLDER [--port N] ..."
std::string ProgramHelpText();                      // quorvel-cli --help
std::string CommandHelpText(const CommandHelp& command);  // quorvel-cli serve --help

}  // namespace quorvel::cli
