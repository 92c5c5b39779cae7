/*
 * Holds constexpr tables of every command and its options, and builds all help text from them.
 * Wrap fills words greedily into lines of at most 79 columns. OptionLines sets each option's name
 * in a 24-column left column and wraps its text beside it. UsageLine, ProgramHelpText and
 * CommandHelpText join usage lines, summaries and option lists. FindOption searches the commands'
 * tables in order, so an option name shared by two commands takes its kind from the first table
 * that holds it.
 */
#include "cli/Help.h"

#include <algorithm>
#include <array>

#ifndef QUORVEL_VERSION
// Used when the build does not define a version.
#define QUORVEL_VERSION "unknown"
#endif

namespace quorvel::cli {

namespace {

// The order of each table is the order of its options in the usage line and in the help.
constexpr std::array kScanOptions{
    OptionHelp{"--rehash", "", ValueKind::Flag,
               "Read every file again, instead of taking the keys of files unchanged since an earlier scan "
               "from the key cache."},
};

constexpr std::array kPackOptions{
    OptionHelp{"--all", "", ValueKind::Flag, "Pack every entry of the list, not only those \"Sync List\" ticks."},
    OptionHelp{"--keep-unchanged", "", ValueKind::Flag,
               "Keep the archives an earlier run left in UPLOAD_FOLDER whose server-list record names the same "
               "addon and key and which still hold the same files intact; only the others are packed again."},
};

constexpr std::array kServeOptions{
    OptionHelp{"--port", "N", ValueKind::Port,
               "Listen on port N, from 0 to 65535; 0 takes any free port (default 21)."},
    OptionHelp{"--login", "NAME", ValueKind::Text, "The one login name clients use (default MyLogin)."},
    OptionHelp{"--password-file", "FILE", ValueKind::File,
               "Read the password from the first line of FILE, so that it never stands on a command line "
               "(default TeaKettles)."},
    OptionHelp{"--idle-timeout", "S", ValueKind::Count,
               "Close a logged-in connection that sends no command for S seconds, with reply 421 (default 300)."},
    OptionHelp{"--login-timeout", "S", ValueKind::Count,
               "Close a connection that has not logged in after S seconds, with reply 421 (default 60)."},
    OptionHelp{"--data-timeout", "S", ValueKind::Count,
               "Give up a data connection that does not open, or a transfer that stops moving, after S seconds "
               "(default 60)."},
    OptionHelp{"--max-connections", "N", ValueKind::Count,
               "Answer 421 to a connection beyond N at once (default 1000)."},
    OptionHelp{"--max-per-address", "N", ValueKind::Count,
               "Answer 421 to a connection beyond N at once from one address (default 200)."},
    OptionHelp{"--failed-login-delay-ms", "MS", ValueKind::Count,
               "Pause MS milliseconds before answering a failed login, once more for each earlier failure from "
               "the same address since its last good login, up to five times (default 1000)."},
};

// Only these two options set required, and that changes only how UsageLine prints them;
// ParseArguments does not enforce it.
constexpr std::array kSyncOptions{
    OptionHelp{"--download", "DIR", ValueKind::Folder,
               "Download the archives into DIR, which is created when it does not exist.", true},
    OptionHelp{"--extract", "DIR", ValueKind::Folder,
               "Unpack the archives into DIR, which is created when it does not exist.", true},
    OptionHelp{"--port", "N", ValueKind::Port, "Connect to port N of HOST, from 0 to 65535 (default 21)."},
    OptionHelp{"--login", "NAME", ValueKind::Text, "Log in as NAME (default MyLogin)."},
    OptionHelp{"--password-file", "FILE", ValueKind::File,
               "Read the password from the first line of FILE, so that it never stands on a command line "
               "(default TeaKettles)."},
};

// The order here is the order of the commands in the program help and the order FindOption
// searches.
constexpr std::array kCommands{
    CommandHelp{"scan", "GAME_FOLDER", "list the addon files of a game folder and save the list",
                "Scans GAME_FOLDER, the folder that holds arma2.exe or arma2server.exe, for *.pbo, *.bisign and "
                "*.bikey files. Standard output holds one line per listed file (the relative addon path, a tab, "
                "the addon key) and then the number of files listed; messages go to standard error.\n\n"
                "The list is saved as addonlistfile.dat in the current folder. A scan that lists no file exits "
                "1, so that an older list file is never taken for a fresh one.\n\n"
                "The keys of files unchanged since an earlier scan of the same folder (same size, times and inode) "
                "come from a key cache kept in $XDG_CACHE_HOME/quorvel, or else ~/.cache/quorvel.",
                kScanOptions},
    CommandHelp{"pack", "GAME_FOLDER UPLOAD_FOLDER", "pack the listed addons into an upload folder",
                "Loads addonlistfile.dat from the current folder, ticks its entries as \"Sync List\" does, packs "
                "each ticked addon of GAME_FOLDER into a ZIP archive of its own in UPLOAD_FOLDER and writes the "
                "server list there. The upload log is printed as it grows.",
                kPackOptions},
    CommandHelp{"serve", "UPLOAD_FOLDER", "serve an upload folder over FTP until stopped",
                "Serves UPLOAD_FOLDER read-only over FTP with one login, on every local address, until SIGINT "
                "or SIGTERM. Prints the server log lines, then \"listening on port N\" with the real port (also "
                "for --port 0), and stops cleanly.",
                kServeOptions},
    CommandHelp{"sync", "HOST", "fetch and unpack every addon a host has and the player lacks",
                "Runs the player's steps in a row from the folder that holds the player's addonlistfile.dat: "
                "loads that list, connects to HOST and logs in, fetches the host's server list, downloads every "
                "archive the player lacks and unpacks it into the extract folder, then checks every addon file "
                "against the host's key. The client log is printed as it grows; a summary line ends it.\n\n"
                "Active data connections come first; when the host cannot reach the player, the transfer is "
                "retried in passive mode, and that host is remembered as passive. A failing connection or "
                "server list ends the command with exit status 1. Past that, an item that fails is named with "
                "its cause on standard error and the others go on; the exit status is 0 only when every item "
                "arrived and verified, and a rerun fetches only what is still missing.",
                kSyncOptions},
};

// FindOption does not search these, so --help and --version get no value check from the tables.
constexpr std::array kGeneralOptions{
    OptionHelp{"--help", "", ValueKind::Flag, "Show this help and exit."},
    OptionHelp{"--version", "", ValueKind::Flag, "Show the version and exit."},
};

constexpr std::size_t kWidth = 79;
constexpr std::size_t kOptionColumn = 24;

// `text` broken into lines of at most kWidth columns: the first line starts with `first`, the
// others with `indent` blanks. Paragraphs (parted by a blank line) stay apart.
std::string Wrap(std::string_view text, std::string first, std::size_t indent) {
    std::string out;
    std::string line = std::move(first);
    // A line is broken only once it already holds a word, so a word longer than kWidth stands
    // alone on an overlong line instead of being split.
    bool lineHasWord = false;
    auto endLine = [&] {
        out += line + "\n";
        line.assign(indent, ' ');
        lineHasWord = false;
    };
    std::size_t pos = 0;
    while (pos < text.size()) {
        // A blank line ends the paragraph and emits one empty line; in "\n\n\n" the third newline
        // is then skipped as a separator.
        if (text.compare(pos, 2, "\n\n") == 0) {
            endLine();
            out += "\n";
            pos += 2;
            continue;
        }
        // Single newlines and runs of blanks only separate words.
        if (text[pos] == ' ' || text[pos] == '\n') {
            ++pos;
            continue;
        }
        // find_first_of returns npos for the last word; std::min turns that into the end of the
        // text.
        const std::size_t end = std::min(text.find_first_of(" \n", pos), text.size());
        const std::string_view word = text.substr(pos, end - pos);
        // The prefix counts toward the width: a 70-column line plus a blank and a 9-letter word
        // makes 80 > 79, so the word starts the next line.
        if (lineHasWord && line.size() + 1 + word.size() > kWidth) endLine();
        if (lineHasWord) line += ' ';
        line += word;
        lineHasWord = true;
        pos = end;
    }
    // The last line always ends with "\n"; empty text still gives one line holding just the
    // prefix.
    endLine();
    return out;
}

std::string OptionLines(std::span<const OptionHelp> options) {
    std::string out;
    for (const auto& o : options) {
        std::string head = "  " + std::string(o.name) + (o.value.empty() ? "" : " " + std::string(o.value));
        // A head longer than 22 columns gets a line of its own: "  --failed-login-delay-ms MS" is
        // 28 columns, so its text starts on the next line at column 24. "  --password-file FILE"
        // is exactly 22, so it stays, with two blanks before its text.
        if (head.size() + 2 > kOptionColumn) {
            out += head + "\n";
            head.clear();
        }
        // This pads the head out to the text column; after the clear above it becomes 24 blanks.
        head.resize(kOptionColumn, ' ');
        out += Wrap(o.text, head, kOptionColumn);
    }
    return out;
}

}  // namespace

std::string_view Version() { return QUORVEL_VERSION; }

std::string_view Tagline() { return "keep game addon files in step between a host and its players"; }

std::string_view ProgramSummary() {
    return "Keeps the addon files of Arma 2 in step between a host and its players, without a window: "
           "the host scans its game folder, packs the addons into an upload folder and serves it over FTP; "
           "a player fetches and unpacks what it lacks.";
}

std::string_view ExitStatusText() {
    return "0 when the command did its work; 1 when a check or a step failed (the cause is on standard "
           "error); 2 when the command line is wrong.";
}

std::span<const CommandHelp> Commands() { return kCommands; }

std::span<const OptionHelp> GeneralOptions() { return kGeneralOptions; }

// Returns a pointer into the static table, valid for the whole run, or nullptr for an unknown
// name.
const CommandHelp* FindCommand(std::string_view name) {
    for (const auto& c : kCommands)
        if (c.name == name) return &c;
    return nullptr;
}

// Returns the first match; serve's --port is found before sync's.
const OptionHelp* FindOption(std::string_view name) {
    for (const auto& c : kCommands)
        for (const auto& o : c.options)
            if (o.name == name) return &o;
    return nullptr;
}

std::string UsageLine(const CommandHelp& command) {
    std::string line = std::string(kProgram) + " " + std::string(command.name) + " " + std::string(command.operands);
    for (const auto& o : command.options) {
        const std::string word = std::string(o.name) + (o.value.empty() ? "" : " " + std::string(o.value));
        // Gives, for example, "quorvel-cli sync HOST --download DIR --extract DIR [--port N] ...".
        line += o.required ? " " + word : " [" + word + "]";
    }
    return line;
}

std::string ProgramHelpText() {
    std::string out = "usage: " + std::string(kProgram) + " COMMAND ARGUMENTS...\n";
    out += "       " + std::string(kProgram) + " COMMAND --help\n\n";
    out += Wrap(ProgramSummary(), "", 0) + "\ncommands:\n";
    // Each summary is wrapped beneath its usage line, indented six blanks.
    for (const auto& c : kCommands) out += "  " + UsageLine(c) + "\n" + Wrap(c.summary, "      ", 6);
    out += "\noptions:\n" + OptionLines(kGeneralOptions);
    out += "\nexit status:\n" + Wrap(ExitStatusText(), "  ", 2);
    return out;
}

std::string CommandHelpText(const CommandHelp& command) {
    std::string out = "usage: " + UsageLine(command) + "\n\n";
    // The general options follow the command's own, so --help and --version are listed in every
    // command's help.
    out += Wrap(command.details, "", 0) + "\noptions:\n" + OptionLines(command.options) + OptionLines(kGeneralOptions);
    out += "\nexit status:\n" + Wrap(ExitStatusText(), "  ", 2);
    return out;
}

}  // namespace quorvel::cli
